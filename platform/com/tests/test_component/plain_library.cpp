// A shared library that is no component: it exports no entry points.
extern "C" int pubsComTestPlainFunction() { return 42; }

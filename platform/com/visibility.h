#pragma once

// Components are built with hidden symbols (see cmake/pubs_com.cmake) so that they export their
// four entry points and nothing else. What they must share with the runtime by identity (the
// type of an exception thrown across their own code, the entry points) is marked here.
#define PUBS_COM_VISIBLE __attribute__((visibility("default")))

// render-page IN.md OUT.html: writes a page of the suite's docs as an HTML page that a browser
// shows, with Qt's own Markdown reader (GitHub's dialect: tables, pictures, links). A link to
// another page of the docs (launcher.md) becomes a link to its HTML page (launcher.html); the
// pictures stay beside the page under their own names.
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

// The look of the page: the browser's own sans-serif font at its own size, where Qt's export
// would write the font it happens to have.
const QString kStyle = QStringLiteral(
    "body { font-family: sans-serif; max-width: 48em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }\n"
    "table { border-collapse: collapse; }\n"
    "td { border: 1px solid #999; padding: 0.2em 0.5em; vertical-align: top; }\n"
    "img { max-width: 100%; }\n");

// A link to another page of the docs, by its file name; other links stay as they are.
QString pageLink(const QString& href) {
    const QUrl url(href);
    if (!url.isRelative() || url.path().contains(u'/') || !url.path().endsWith(QLatin1String(".md")))
        return href;
    QUrl page = url;
    page.setPath(url.path().chopped(3) + QStringLiteral(".html"));
    return page.toString();
}

void linkPages(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            QTextCharFormat format = part.charFormat();
            if (!format.isAnchor() || pageLink(format.anchorHref()) == format.anchorHref())
                continue;
            format.setAnchorHref(pageLink(format.anchorHref()));
            QTextCursor cursor(&document);
            cursor.setPosition(part.position());
            cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

// The text of the page's first heading, for the browser's title.
QString firstHeading(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0)
            return block.text();
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render-page IN.md OUT.html\n");
        return 2;
    }
    // The export asks for the document's default font, which takes an application of the
    // window system; the offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render-page: %s cannot be read\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(in.readAll()));
    linkPages(document);
    document.setMetaInformation(QTextDocument::DocumentTitle, firstHeading(document) + QStringLiteral(" — Pubs Suite"));

    QString html = document.toHtml();
    html.replace(QRegularExpression(QStringLiteral("<body style=\"[^\"]*\">")), QStringLiteral("<body>"));
    html.replace(QStringLiteral("</style>"), kStyle + QStringLiteral("</style>"));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(html.toUtf8()) < 0) {
        std::fprintf(stderr, "render-page: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}

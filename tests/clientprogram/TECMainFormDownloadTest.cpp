// The download of URL blob files: only http and https, a plain file name under the folder, a
// file only when bytes came, redirects followed.
#include "ClientTestWorld.h"
#include "tests/LocalHttpServer.h"

#include "client/program/TECMainForm.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <httplib.h>

#include <thread>

namespace {

class FileServer : public LocalHttpServer {
public:
    // Routes are registered before start(), so the first request already finds them.
    FileServer() {
        server().Get("/logo.png",
                     [](const httplib::Request&, httplib::Response& r) { r.set_content("PNGDATA", "image/png"); });
        // Answers with success and no bytes, a different case from /none, which has no route and
        // gives 404.
        server().Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "text/plain"); });
        server().Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/logo.png"); });
        start();
    }
    ~FileServer() { stop(); }

private:
};

} // namespace

TEST(TECMainFormDownload, FilesComeOnlyWithBytesAndStayInTheirFolder) {
    FileServer server;
    QTemporaryDir dir;
    // Only dir.path() exists at this point, so the download has to make cache/blob itself. The
    // closing slash matters because paths are built as folder + file.
    const QString folder = dir.path() + QStringLiteral("/cache/blob/");
    TECMainForm tray;
    const struct {
        const char* name;
        QString url;
        const char* file;
        const char* error; // empty: no error
        bool saved;
    } cases[] = {
        {"plain", server.url("/logo.png"), "a.png", "", true},
        {"redirected", server.url("/moved"), "b.png", "", true},
        {"empty answer", server.url("/empty"), "c.png", "", false},
        {"not found", server.url("/none"), "d.png", "", false},
        {"other scheme", QStringLiteral("ftp://127.0.0.1/logo.png"), "e.png", "", false},
        {"up the tree", server.url("/logo.png"), "../f.png", "参数错误，必须提供文件路径", false},
        {"a path", server.url("/logo.png"), "sub/g.png", "参数错误，必须提供文件路径", false},
        {"no address", QStringLiteral("  "), "h.png", "参数错误，必须提供文件路径", false},
    };
    // The cases share one folder, so each uses its own file name; a file left by an earlier row
    // would spoil the exists check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromUtf8(c.file);
        QString path;
        // If the call raises, the assignment doesn't happen and path stays empty, which is what an
        // unsaved row expects.
        const QString error = errorText([&] { path = tray.DownloadBinaryField(folder, file, c.url); });
        EXPECT_EQ(error, *c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>"));
        EXPECT_EQ(path, c.saved ? folder + file : QString());
        EXPECT_EQ(QFileInfo::exists(folder + file), c.saved);
        if (c.saved) {
            EXPECT_EQ(TestProfile::readFile(path), QStringLiteral("PNGDATA"));
        }
    }
    // Seen from cache/blob/, the name ../f.png would land in cache/f.png.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/cache/f.png")));
    // Hidden files are listed too, so a leftover under a dotted name would also fail the test.
    // entryList sorts by name, hence a.png first.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")}));
}

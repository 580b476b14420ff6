// The content server's mapping of a decoded URL path onto a file, over a scratch tree that holds
// the traps: a sibling folder whose name starts with the root's, a file beside the root, a
// symlink inside that points outside (to a file and to a folder) and one that stays inside. A
// path that resolves names a regular file inside a root, canonical, reached without ".", "..",
// a NUL, a backslash or a control byte in the path and never through a link out; a plain path to
// a file of the tree resolves to it. Input: the path as the router has it (decoded once); it is
// also tried decoded a second time, as a path encoded twice would be.
#include "fuzz_support.h"
#include "static_files.h"
#include "text.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Tree {
    fs::path base, root, second, outside_file;
};

const Tree& tree()
{
    static const Tree t = [] {
        Tree t;
        t.base = fs::path(fuzz::scratch_dir(QStringLiteral("static")).toStdString());
        t.root = t.base / "content";
        t.second = t.base / "bundle";
        auto put = [](const fs::path& p, const char* text) { fuzz::put_file(QString::fromStdString(p.string()), text); };
        put(t.root / "xml/versions.xml", "inside");
        put(t.root / "img/a b.png", "inside");
        put(t.root / "video/show/seg0.ts", "inside");
        put(t.second / "sounds/pop.wav", "inside");
        put(t.base / "secret.txt", "outside");
        put(t.base / "content2/secret.txt", "outside");
        put(t.base / "content-other/secret.txt", "outside");
        fs::create_symlink(t.base / "secret.txt", t.root / "leak.txt");
        fs::create_symlink(t.base / "content2", t.root / "away");
        fs::create_symlink(t.root / "xml/versions.xml", t.root / "img/versions.xml");
        fs::create_symlink(t.base, t.second / "up");
        fs::create_directory(t.root / "empty");
        return t;
    }();
    return t;
}

bool plain_segments(const std::string& path)
{
    for (const unsigned char c : path) {
        if (c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    const std::string padded = path + '/';
    return padded.find("/../") == std::string::npos && padded.find("/./") == std::string::npos;
}

void check(const std::string& path)
{
    const Tree& t = tree();
    const QString shown = QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
    const auto one = pib::resolve_content_file(t.root, path);
    const auto either = pib::resolve_content_file(std::vector<fs::path>{t.root, t.second}, path);
    for (const auto& found : {one, either}) {
        if (!found)
            continue;
        const std::string file = found->string();
        FUZZ_CHECK(plain_segments(path) && !path.empty() && path[0] == '/', shown);
        FUZZ_CHECK(file.rfind(t.root.string() + '/', 0) == 0 || file.rfind(t.second.string() + '/', 0) == 0,
                   shown + QStringLiteral(" -> ") + QString::fromStdString(file));
        std::error_code ec;
        FUZZ_CHECK(fs::canonical(*found, ec) == *found && fs::is_regular_file(*found, ec), QString::fromStdString(file));
        QFile f(QString::fromStdString(file));
        FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == "inside", shown + QStringLiteral(" -> ") + QString::fromStdString(file));
    }
    if (one)
        FUZZ_CHECK(either == one);
    // Where no link is on the way, a path maps onto the file of that name.
    const auto relative = pib::sanitize_url_path(path);
    if (relative && relative->find("leak") == std::string::npos && relative->find("away") == std::string::npos
        && relative->find("versions.xml") == std::string::npos) {
        std::error_code ec;
        const bool is_file = fs::is_regular_file(t.root / *relative, ec) && !fs::is_symlink(t.root / *relative, ec);
        if (is_file)
            FUZZ_CHECK(one && *one == t.root / *relative, shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const std::string path(reinterpret_cast<const char*>(data), size);
    check(path);
    check(pib::percent_decode(path, false));
    return 0;
}

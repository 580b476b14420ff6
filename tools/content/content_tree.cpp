/*
 * Walks the given folders in order and merges their files into one map keyed by relative path.
 * What cannot be taken becomes a fault and the walk goes on with the next entry or folder, except
 * at the file cap, where it ends at once. read_tree fills the tree; find and shown then only read
 * it. media.cpp holds playlist entries to the same name test, is_plain_relative.
 */
#include "content_tree.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Refusing a leading dot also refuses "." and "..", so a path made of such segments cannot climb
// out of its folder.
bool is_plain_segment(const QString& segment)
{
    if (segment.isEmpty() || segment.startsWith(u'.'))
        return false;
    for (const QChar c : segment) {
        if (c == u'\\' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString joined(const QString& folder, const QString& relative)
{
    return folder.endsWith(u'/') ? folder + relative : folder + u'/' + relative;
}

} // namespace

bool is_plain_relative(const QString& relative)
{
    if (relative.isEmpty())
        return false;
    // Splitting keeps empty parts, so "/a", "a/" and "a//b" each yield an empty segment and are
    // refused.
    for (const QString& segment : relative.split(u'/')) {
        if (!is_plain_segment(segment))
            return false;
    }
    return true;
}

const ContentTree::File* ContentTree::find(const QString& relative) const
{
    const auto it = files.constFind(relative);
    return it == files.constEnd() ? nullptr : &it.value();
}

QString ContentTree::shown(const QString& relative) const
{
    return joined(folders.value(0, QStringLiteral(".")), relative);
}

ContentTree read_tree(const QStringList& folders)
{
    ContentTree tree;
    tree.folders = folders;
    QMap<QString, QString> folder_of; // relative folder paths seen, and where
    auto fault = [&tree](const QString& file, const QString& what) { tree.faults << Fault{file, 0, what}; };

    for (const QString& folder : folders) {
        std::error_code ec;
        const fs::path root = QFile::encodeName(folder).toStdString();
        // The second test follows links, so a folder given may itself be a symbolic link; links
        // inside it are refused below.
        if (!fs::is_directory(fs::symlink_status(root, ec)) && !fs::is_directory(root, ec)) {
            fault(folder, QStringLiteral("no such folder"));
            continue;
        }
        fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
        if (ec) {
            fault(folder, QStringLiteral("cannot read: %1").arg(QString::fromStdString(ec.message())));
            continue;
        }
        // increment(ec) reports a failure instead of throwing and ends the walk, so ec is looked
        // at again after the loop.
        for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            const fs::path rel_path = it->path().lexically_relative(root);
            const std::string raw = rel_path.generic_string();
            const QString relative = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            const QString shown = joined(folder, relative);
            const QString name = relative.section(u'/', -1);
            // Comes before the other checks, so a dot name is left out without a fault, whatever
            // it is, and a dot folder is not entered.
            if (name.startsWith(u'.')) {
                it.disable_recursion_pending();
                continue;
            }
            // fromUtf8 puts U+FFFD in place of bytes it cannot decode, so encoding back gives
            // other bytes: a lone FF comes back as EF BF BD.
            if (relative.toUtf8() != QByteArray::fromStdString(raw) || !is_plain_relative(relative)) {
                fault(shown, QStringLiteral("a name that is not plain UTF-8 text (control characters, backslashes "
                                            "and bytes that are not UTF-8 are refused)"));
                it.disable_recursion_pending();
                continue;
            }
            const fs::file_status status = it->symlink_status(ec);
            if (fs::is_symlink(status)) {
                fault(shown, QStringLiteral("a symbolic link: copy the file itself into the folder"));
                continue;
            }
            if (fs::is_directory(status)) {
                // depth() is 0 for an entry directly in the root. At the limit the folder is not
                // entered, and the walk goes on beside it.
                if (it.depth() + 1 >= ContentTree::MAX_DEPTH) {
                    fault(shown, QStringLiteral("folders nested deeper than %1").arg(ContentTree::MAX_DEPTH));
                    it.disable_recursion_pending();
                }
                if (tree.files.contains(relative))
                    fault(shown, QStringLiteral("a folder, but %1 is a file").arg(tree.files.value(relative).shown));
                folder_of.insert(relative, shown);
                continue;
            }
            if (!fs::is_regular_file(status)) {
                fault(shown, QStringLiteral("not a regular file"));
                continue;
            }
            if (tree.files.contains(relative))
                continue; // an earlier folder answers for it
            // "a" as a folder in one source and a file in a later one cannot both stand in one
            // tree.
            if (folder_of.contains(relative)) {
                fault(shown, QStringLiteral("a file, but %1 is a folder").arg(folder_of.value(relative)));
                continue;
            }
            if (tree.files.size() >= ContentTree::MAX_FILES) {
                fault(folder, QStringLiteral("more than %1 files").arg(ContentTree::MAX_FILES));
                return tree;
            }
            const qint64 size = qint64(it->file_size(ec));
            tree.files.insert(relative, ContentTree::File{QString::fromStdString(it->path().string()), shown, size});
        }
        if (ec)
            fault(folder, QStringLiteral("cannot read: %1").arg(QString::fromStdString(ec.message())));
    }
    return tree;
}

/*
 * Creates the fixture's folders inside the member initialisers: make() returns the path it
 * created, so both folders exist before files is built.
 */
#include "updater_fixture.h"

#include "fuzz_support.h"

#include <QDir>

namespace {
QString make(const QString& path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

UpdaterFixture::UpdaterFixture(const QString& name)
    : root(fuzz::scratch_dir(name)), bundle_root(make(root + QStringLiteral("/bundle"))),
      storage_root(make(root + QStringLiteral("/storage"))),
      files{FileArea(bundle_root, false), FileArea(storage_root, true)}
{
}

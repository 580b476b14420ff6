#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Ends the run with a message and abort(): libFuzzer and the seed driver both report it.
[[noreturn]] void fail(const char* file, int line, const char* condition, const QString& detail = {});

#define FUZZ_CHECK(condition, ...)                                                                                \
    do {                                                                                                          \
        if (!(condition))                                                                                         \
            ::fuzz::fail(__FILE__, __LINE__, #condition __VA_OPT__(, ) __VA_ARGS__);                              \
    } while (0)

// Once per process: a QCoreApplication, Qt's own messages dropped, SIGXFSZ ignored (so an
// injected file-size limit fails a write instead of ending the process).
void init();

// A fresh, empty folder under the temporary location (TMPDIR), removed at exit.
QString scratch_dir(const QString& name);
// Empties a folder, keeping the folder itself.
void empty_dir(const QString& path);

// Every file and folder under root: relative path -> bytes (folders end in "/", bytes empty).
QMap<QString, QByteArray> snapshot(const QString& root);

// The input cut at separator lines "--8<--" into at most count parts (the last keeps the rest);
// missing parts are empty.
QList<QByteArray> split(const QByteArray& input, int count);

// Inserts a piece of data repeated in place, so that nesting and lists grow past any cap: most
// often an element's opening tag (the first from a picked place on), else a few bytes there;
// 1 to 4,096 copies (repeated again, they multiply), never past max_len bytes in all. pick(n)
// gives a number below n (n > 0).
void repeat_piece(QByteArray& data, qsizetype max_len, const std::function<qsizetype(qsizetype)>& pick);

// Writes bytes to a file (making its folder), outside any project code; false on failure.
bool put_file(const QString& path, const QByteArray& bytes);

// The process's file-size limit in bytes (-1: none): past it every write fails, as on a full
// disk.
void set_file_size_limit(qint64 limit);
// Runs fn with the file-size limit at limit bytes, then lifts it.
template <class Fn> void with_file_size_limit(qint64 limit, Fn fn)
{
    set_file_size_limit(limit);
    fn();
    set_file_size_limit(-1);
}

} // namespace fuzz

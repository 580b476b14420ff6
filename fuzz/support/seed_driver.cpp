// Stands in for libFuzzer where there is none (the GCC build and ctest): runs the target over
// every seed file, then over deterministic mutations of them (xorshift with a fixed seed: bit
// flips, byte changes, insertions, deletions, truncation, duplication and splicing, and at times
// a piece, often an element's opening tag, repeated up to thousands of times, so that
// deep nesting and long lists are reached within the fixed runs).
//
//   fuzz_<target> [--mutations N] [--seed S] [--max-len BYTES] FILE_OR_FOLDER...
#include "fuzz_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The driver's only source of randomness: the same seed gives the same sequence of numbers.
class XorShift {
public:
    // A zero state would stay zero for ever, since each step only mixes shifted copies of it, so
    // seed 0 is swapped for a fixed non-zero value.
    explicit XorShift(quint64 seed) : state_(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    quint64 next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // 0 .. n-1 (n > 0)
    qsizetype below(qsizetype n) { return qsizetype(next() % quint64(n)); }

private:
    quint64 state_;
};

// Bytes that matter to the targets' formats, inserted whole now and then.
const char* const TOKENS[] = {"<", ">", "</", "/>", "=\"", "\"", "&amp;", "&#", ";", "<![CDATA[", "]]>", "<!--", "-->",
                              "<?xml version=\"1.0\"?>", "timestamp", "version", "xml=", "..", "/", "%2e", "%2F",
                              "%00", "%", "&", "=", "+", "fileName=", "correct", "true", "for_user", "bytes=", "-",
                              ",", "\n--8<--\n", "\xff\xd8", "\xff\xd9", "\xff\xda", "\xff\xc0", "18446744073709551615",
                              "0", "\r\n", "\\", "\xe2\x80\x99", "\xc0\xae"};

QByteArray mutate(const std::vector<QByteArray>& seeds, XorShift& rng, qsizetype max_len)
{
    QByteArray data = seeds[size_t(rng.below(qsizetype(seeds.size())))];
    const int steps = 1 + int(rng.below(6));
    for (int s = 0; s < steps; ++s) {
        switch (rng.below(10)) {
        case 0: // flip a bit
            if (!data.isEmpty())
                data[rng.below(data.size())] ^= char(1u << rng.below(8));
            break;
        case 1: // change a byte
            if (!data.isEmpty())
                data[rng.below(data.size())] = char(rng.below(256));
            break;
        case 2: { // insert random bytes
            const qsizetype at = rng.below(data.size() + 1);
            QByteArray bytes;
            for (qsizetype n = 1 + rng.below(8); n > 0; --n)
                bytes += char(rng.below(256));
            data.insert(at, bytes);
            break;
        }
        case 3: { // insert a token
            const char* token = TOKENS[rng.below(qsizetype(std::size(TOKENS)))];
            data.insert(rng.below(data.size() + 1), token);
            break;
        }
        case 4: // delete a range
            if (!data.isEmpty()) {
                const qsizetype at = rng.below(data.size());
                data.remove(at, 1 + rng.below(std::min<qsizetype>(16, data.size() - at)));
            }
            break;
        case 5: // truncate
            data.truncate(rng.below(data.size() + 1));
            break;
        case 6: // duplicate a range
            if (!data.isEmpty()) {
                const qsizetype at = rng.below(data.size());
                const QByteArray piece = data.mid(at, 1 + rng.below(32));
                data.insert(rng.below(data.size() + 1), piece);
            }
            break;
        case 7: { // splice: the head of this input, the tail of another
            const QByteArray& other = seeds[size_t(rng.below(qsizetype(seeds.size())))];
            data = data.left(rng.below(data.size() + 1)) + other.mid(rng.below(other.size() + 1));
            break;
        }
        case 8: // replace a range with a token
            if (!data.isEmpty()) {
                const qsizetype at = rng.below(data.size());
                data.replace(at, 1 + rng.below(std::min<qsizetype>(8, data.size() - at)),
                             TOKENS[rng.below(qsizetype(std::size(TOKENS)))]);
            }
            break;
        case 9: // now and then, a piece repeated many times (depth, count)
            if (rng.below(8) == 0)
                fuzz::repeat_piece(data, max_len, [&rng](qsizetype n) { return rng.below(n); });
            break;
        }
    }
    if (data.size() > max_len)
        data.truncate(max_len);
    return data;
}

void run(const QByteArray& input)
{
    // The return value is not needed: a broken FUZZ_CHECK aborts the process, so coming back means
    // the input passed.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: fuzz_<target> [--mutations N] [--seed S] [--max-len BYTES] FILE_OR_FOLDER...\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    long mutations = 2000;
    quint64 seed = 0x5eed5eed;
    qsizetype max_len = 16384;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again as a path. It never returns null, since usage() exits when nothing follows.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        // The seed is parsed with base 0, so it may be decimal or hexadecimal with 0x; the other
        // two numbers are decimal. With --mutations 0 only the seed files run.
        if (!std::strcmp(arg, "--mutations"))
            mutations = std::strtol(value(), nullptr, 10);
        else if (!std::strcmp(arg, "--seed"))
            seed = std::strtoull(value(), nullptr, 0);
        else if (!std::strcmp(arg, "--max-len"))
            max_len = std::strtol(value(), nullptr, 10);
        else if (arg[0] == '-')
            usage();
        else
            paths << QString::fromLocal8Bit(arg);
    }
    if (paths.isEmpty())
        usage();

    // Folders become their sorted files, in the order the paths were given. A file named twice is
    // kept twice, and so is picked more often.
    QStringList files;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            QStringList found;
            while (it.hasNext())
                found << it.next();
            found.sort(); // the same order, so the same mutations, on every machine
            files << found;
        } else {
            files << path;
        }
    }
    std::vector<QByteArray> seeds;
    for (const QString& file : files) {
        QFile f(file);
        // One unreadable file ends the program before the target has seen any input.
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 2;
        }
        seeds.push_back(f.readAll());
    }
    // Reached when the given folders hold no files; mutate() could not pick a seed.
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed files\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    // Seeds run unchanged first, so a failure on a known input shows up before any mutation.
    for (const QByteArray& s : seeds)
        run(s);
    // One generator serves all mutations, so a larger --mutations extends the same sequence: the
    // first 2000 inputs of a 5000 run equal those of a 2000 run with the same seeds and options.
    XorShift rng(seed);
    for (long i = 0; i < mutations; ++i)
        run(mutate(seeds, rng, max_len));
    std::printf("%zu seeds and %ld mutations in %lld ms\n", seeds.size(), mutations, qlonglong(timer.elapsed()));
    return 0;
}

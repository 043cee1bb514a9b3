/*
 * Checks how store::LineSplitter cuts a byte string into lines, one table row per case. A row's
 * bytes go through splitLines four times, whole and in pieces of one, two and three bytes, and
 * each run must give the row's lines.
 */
#include "store/line_splitter.h"

#include <QTest>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

// Cuts bytes into lines, feeding them in chunks of chunkSize bytes (0: all at once).
static Lines splitLines(const std::string& bytes, size_t chunkSize)
{
    Lines lines;
    store::LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
    // The step must not be zero, or the loop below would not advance; one more than the size makes
    // a single pass over bytes that are not empty.
    if (chunkSize == 0)
        chunkSize = bytes.size() + 1;
    for (size_t at = 0; at < bytes.size(); at += chunkSize) {
        // A false from feed ends the cutting without finish, so a line still open at that point
        // must already have been handed over.
        if (!splitter.feed(std::string_view(bytes).substr(at, chunkSize)))
            return lines;
    }
    splitter.finish();
    return lines;
}

class tst_LineSplitter : public QObject {
    Q_OBJECT

private slots:
    void splitsLines_data();
    void splitsLines();
};

void tst_LineSplitter::splitsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("empty") << QByteArray() << Lines{};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << Lines{"a", "b"};
    QTest::newRow("empty line in the middle") << QByteArray("a\r\n\r\n") << Lines{"a", ""};
    QTest::newRow("bare lf, last line unended") << QByteArray("a\nb") << Lines{"a", "b"};
    QTest::newRow("lone cr dropped") << QByteArray("x\ry\r\n") << Lines{"xy"};
    QTest::newRow("ctrl-z ends the data") << QByteArray("a\r\n\x1a"
                                                        "b\r\n")
                                          << Lines{"a"};
    QTest::newRow("ctrl-z ends a line") << QByteArray("ab\x1a"
                                                      "cd")
                                        << Lines{"ab"};
    QTest::newRow("ctrl-z first") << QByteArray("\x1a"
                                                "a")
                                  << Lines{};
    QTest::newRow("cr cr lf") << QByteArray("x\r\r\n") << Lines{"x"};
    // A CR that is itself dropped still opens a line, so an empty one follows "a"; a byte 26 in
    // its place opens none.
    QTest::newRow("cr at the end") << QByteArray("a\r\n\r") << Lines{"a", ""};
    QTest::newRow("cr before ctrl-z") << QByteArray("\r\x1a") << Lines{""};
    QTest::newRow("lf alone") << QByteArray("\n") << Lines{""};
    // The length 4 is given because a plain literal would end at its leading NUL.
    QTest::newRow("nul and high bytes")
        << QByteArray("\0\x01\xff\x80", 4) << Lines{std::string("\0\x01\xff\x80", 4)};
}

void tst_LineSplitter::splitsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Lines, lines);
    const std::string text = bytes.toStdString();
    // Every chunk size must give the same lines: a CR LF may be cut between two reads.
    for (size_t chunkSize : {size_t(0), size_t(1), size_t(2), size_t(3)})
        QCOMPARE(splitLines(text, chunkSize), lines);
}

QTEST_APPLESS_MAIN(tst_LineSplitter)
#include "tst_line_splitter.moc"

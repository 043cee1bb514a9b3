#include "store/line_splitter.h"

#include <QTest>

#include <string>

struct Split {
    QByteArray lines;
    size_t lineCount;
};

// Cuts bytes into lines, feeding them in chunks of chunkSize bytes (0: all at once).
static Split splitLines(const std::string& bytes, size_t chunkSize)
{
    std::string lines;
    store::LineSplitter splitter(lines);
    if (chunkSize == 0)
        chunkSize = bytes.size() + 1;
    for (size_t at = 0; at < bytes.size(); at += chunkSize) {
        if (!splitter.feed(std::string_view(bytes).substr(at, chunkSize)))
            return {QByteArray::fromStdString(lines), splitter.lineCount()};
    }
    splitter.finish();
    return {QByteArray::fromStdString(lines), splitter.lineCount()};
}

class tst_LineSplitter : public QObject {
    Q_OBJECT

private slots:
    void splitsLines_data();
    void splitsLines();
    void findsFirstAndLastLines_data();
    void findsFirstAndLastLines();
};

void tst_LineSplitter::splitsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("lines"); // each ended by LF alone

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
    QTest::newRow("empty line in the middle") << QByteArray("a\r\n\r\n") << QByteArray("a\n\n");
    QTest::newRow("bare lf, last line unended") << QByteArray("a\nb") << QByteArray("a\nb\n");
    QTest::newRow("lone cr dropped") << QByteArray("x\ry\r\n") << QByteArray("xy\n");
    QTest::newRow("ctrl-z ends the data") << QByteArray("a\r\n\x1a"
                                                        "b\r\n")
                                          << QByteArray("a\n");
    QTest::newRow("ctrl-z ends a line") << QByteArray("ab\x1a"
                                                      "cd")
                                        << QByteArray("ab\n");
    QTest::newRow("ctrl-z first") << QByteArray("\x1a"
                                                "a")
                                  << QByteArray();
    QTest::newRow("cr cr lf") << QByteArray("x\r\r\n") << QByteArray("x\n");
    QTest::newRow("cr at the end") << QByteArray("a\r\n\r") << QByteArray("a\n\n");
    QTest::newRow("cr before ctrl-z") << QByteArray("\r\x1a") << QByteArray("\n");
    QTest::newRow("lf alone") << QByteArray("\n") << QByteArray("\n");
    QTest::newRow("cr lf cut by every read") << QByteArray("\r\n\r\n") << QByteArray("\n\n");
    // Eight bytes are taken at a step: line breaks inside words, across them and at their
    // ends, words without any, and a lone CR in each place of a word.
    QTest::newRow("long lines") << QByteArray("0123456\r\n89abcdef\r\n\r\n0123456789abcdefghij\n")
                                << QByteArray("0123456\n89abcdef\n\n0123456789abcdefghij\n");
    QTest::newRow("lone cr in every place")
        << QByteArray("\r1234567a\r234567ab\r34567abc\r4567abcd\r567abcde\r67abcdef\r7abcdefg\r")
        << QByteArray("1234567a234567ab34567abc4567abcd567abcde67abcdef7abcdefg\n");
    QTest::newRow("nul and high bytes")
        << QByteArray("\0\x01\xff\x80", 4) << QByteArray("\0\x01\xff\x80\n", 5);
}

void tst_LineSplitter::splitsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, lines);
    const std::string text = bytes.toStdString();
    // Every chunk size must give the same lines: a CR LF may be cut between two reads, and
    // a chunk may end inside a word of eight bytes.
    for (const size_t chunkSize : std::initializer_list<size_t>{0, 1, 2, 3, 7, 9}) {
        const Split split = splitLines(text, chunkSize);
        QCOMPARE(split.lines, lines);
        QCOMPARE(split.lineCount, size_t(lines.count('\n')));
    }
}

// Where the first and the last lines of loaded lines lie: a load stops after the first lines
// it may take, and the sheet takes the last lines first.
void tst_LineSplitter::findsFirstAndLastLines_data()
{
    QTest::addColumn<QByteArray>("lines"); // each ended by LF alone
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("endOfFirst");
    QTest::addColumn<int>("startOfLast");

    const QByteArray three("a\nbb\nccc\n");
    QTest::newRow("none of three") << three << 0 << 0 << 9;
    QTest::newRow("one of three") << three << 1 << 2 << 5;
    QTest::newRow("two of three") << three << 2 << 5 << 2;
    QTest::newRow("all three") << three << 3 << 9 << 0;
    QTest::newRow("more than there are") << three << 4 << 9 << 0;
    QTest::newRow("empty lines") << QByteArray("\n\n") << 1 << 1 << 1;
    QTest::newRow("no lines") << QByteArray() << 1 << 0 << 0;
}

void tst_LineSplitter::findsFirstAndLastLines()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, count);
    QFETCH(int, endOfFirst);
    QFETCH(int, startOfLast);
    const std::string_view text(lines.constData(), size_t(lines.size()));
    QCOMPARE(store::endOfFirstLines(text, size_t(count)), size_t(endOfFirst));
    QCOMPARE(store::startOfLastLines(text, size_t(count)), size_t(startOfLast));
}

QTEST_APPLESS_MAIN(tst_LineSplitter)
#include "tst_line_splitter.moc"

#include "store/text_digest.h"

#include <QTest>

using store::TextDigest;

#include <algorithm>
#include <set>
#include <string>

// The digest that tells the session end whether the sheet changed since the load or the
// last save: a digest that let two different texts pass as one would lose an edit.
class tst_TextDigest : public QObject {
    Q_OBJECT

private slots:
    void piecesGiveDigestOfWhole_data();
    void piecesGiveDigestOfWhole();
    void fileBytesTakenAsLines_data();
    void fileBytesTakenAsLines();
    void longFileBytesTakenAsLines();
    void tellsApartTextsOneByteApart();
    void formerDigestIsKept_data();
    void formerDigestIsKept();
};

void tst_TextDigest::piecesGiveDigestOfWhole_data()
{
    QTest::addColumn<QByteArray>("text");

    // Around the eight-byte word, with bytes of value 0 and 255 where a word is assembled.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("a");
    QTest::newRow("seven bytes") << QByteArray("\0abcde\xff", 7);
    QTest::newRow("one word") << QByteArray("abcdefgh");
    QTest::newRow("a word and a byte") << QByteArray("\xff\0cdefghi", 9);
    QTest::newRow("lines of words") << QByteArray("first line\nsecond\n\nthe end of it\n");
    // Past two blocks of 32, which four lanes take eight bytes each.
    QTest::newRow("two blocks and more") << QByteArray("\0the first block of thirty-two!\xff"
                                                       "and the second, as long as it...\n"
                                                       "and a tail");
}

void tst_TextDigest::piecesGiveDigestOfWhole()
{
    QFETCH(QByteArray, text);
    const std::string whole = text.toStdString();
    const uint64_t expected = TextDigest::of(whole);
    // Every cut into three pieces, empty ones included.
    for (size_t first = 0; first <= whole.size(); ++first) {
        for (size_t second = first; second <= whole.size(); ++second) {
            TextDigest digest;
            digest.add(std::string_view(whole).substr(0, first));
            digest.add(std::string_view(whole).substr(first, second - first));
            digest.add(std::string_view(whole).substr(second));
            QVERIFY2(digest.value() == expected,
                     qPrintable(QString("cut at %1 and %2").arg(first).arg(second)));
        }
    }
}

void tst_TextDigest::fileBytesTakenAsLines_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QByteArray>("lines");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("lines") << QByteArray("one\r\ntwo\r\n") << QByteArray("one\ntwo\n");
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QByteArray("\n\n");
    QTest::newRow("last line unended") << QByteArray("one\r\ntwo") << QByteArray("one\ntwo");
    // A CR that is not part of a line break is kept: such a sheet differs from every load.
    QTest::newRow("cr before a line break") << QByteArray("a\r\r\n") << QByteArray("a\r\n");
    QTest::newRow("lone cr") << QByteArray("a\rb") << QByteArray("a\rb");
}

void tst_TextDigest::fileBytesTakenAsLines()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(QByteArray, lines);
    QCOMPARE(TextDigest::ofFileBytes(fileBytes.toStdString()), TextDigest::of(lines.toStdString()));
}

// File bytes are taken eight at a time, through a buffer of 16 KiB: line breaks, lone CRs
// and CRs before a line break at every place in a word, across words and across the
// buffer's end, give the digest of the text with each CR LF as LF alone, and their CRs are
// all counted.
void tst_TextDigest::longFileBytesTakenAsLines()
{
    const std::string endings[] = {"\r\n", "\r", "\r\r\n", "\n", "\r\r", "\n\r"};
    std::string fileBytes;
    for (size_t line = 0; fileBytes.size() < 40 * 1024; ++line) {
        fileBytes.append(line % 11, char('a' + line % 26));
        fileBytes += endings[line % std::size(endings)];
    }
    for (const size_t length : {fileBytes.size(), size_t(16 * 1024), size_t(16 * 1024 + 1),
                                size_t(16 * 1024 - 1), size_t(32 * 1024 + 5)}) {
        std::string text = fileBytes.substr(0, length);
        // A CR just before the buffer's end, its LF just after it.
        text[16 * 1024 - 1] = '\r';
        if (text.size() > 16 * 1024)
            text[16 * 1024] = '\n';
        std::string lines;
        for (size_t at = 0; at < text.size(); ++at) {
            if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n'))
                lines += text[at];
        }
        size_t carriageReturns = 0;
        QCOMPARE(TextDigest::ofFileBytes(text, carriageReturns), TextDigest::of(lines));
        QCOMPARE(carriageReturns, size_t(std::count(text.begin(), text.end(), '\r')));
        QCOMPARE(TextDigest::ofFileBytes(text), TextDigest::of(lines));
        // The last byte counts, whatever it is.
        QCOMPARE(TextDigest::ofFileBytes(text + "\r"), TextDigest::of(lines + "\r"));
    }
}

void tst_TextDigest::tellsApartTextsOneByteApart()
{
    // Every text that differs from a 42-byte one in a single byte, or by one byte more or
    // less at its end, whatever the byte's value: the edits a session most often leaves. The
    // bytes lie in each of the four lanes of a block and in the words after it.
    const std::string original = "line one\nline two\nline three\nline four\nab\n";
    std::set<uint64_t> digests{TextDigest::of(original)};
    size_t texts = 1;
    for (size_t at = 0; at < original.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            if (char(value) == original[at])
                continue;
            std::string edited = original;
            edited[at] = char(value);
            digests.insert(TextDigest::of(edited));
            ++texts;
        }
    }
    for (int value = 0; value < 256; ++value) {
        digests.insert(TextDigest::of(original + char(value)));
        ++texts;
    }
    digests.insert(TextDigest::of(original.substr(0, original.size() - 1)));
    ++texts;
    QCOMPARE(digests.size(), texts);
}

void tst_TextDigest::formerDigestIsKept_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint64>("digest");

    // As earlier versions took them, in their journals and the state folder's long names:
    // the empty text, a tail shorter than a word, a whole block, blocks and a tail.
    QTest::newRow("empty") << QByteArray() << Q_UINT64_C(0x59483ca35f167cbb);
    QTest::newRow("one byte") << QByteArray("a") << Q_UINT64_C(0x6e0448ca43995d91);
    QTest::newRow("a path") << QByteArray("/home/user/Mernot.dat")
                            << Q_UINT64_C(0x4200b06b3e73cd4e);
    QTest::newRow("one block") << QByteArray(32, 'x') << Q_UINT64_C(0x628eec3583583641);
    QTest::newRow("lines") << QByteArray("line one\nline two\nline three\nline four\nab\n")
                           << Q_UINT64_C(0xd6e5c3607f673311);
    QTest::newRow("zeros") << QByteArray(100, '\0') << Q_UINT64_C(0xb980b47be2e0e31b);
}

// The digest older versions took must not change: what they left behind is read with it.
void tst_TextDigest::formerDigestIsKept()
{
    QFETCH(QByteArray, text);
    QFETCH(quint64, digest);
    QCOMPARE(quint64(store::formerDigestOf(text.toStdString())), digest);
}

QTEST_APPLESS_MAIN(tst_TextDigest)
#include "tst_text_digest.moc"

/*
 * Checks the single-byte code pages in both directions and the choice of page from a locale name.
 * Table-driven tests feed bytes, characters and locale strings to the conversions, while the last
 * test changes the process environment to see which variable supplies the locale.
 */
#include "window/code_page.h"

#include <QTest>

#include <set>

class tst_CodePage : public QObject {
    Q_OBJECT

private slots:
    void isOneToOne_data();
    void isOneToOne();
    void mapsKnownCharacters_data();
    void mapsKnownCharacters();
    void replacesWhatItCannotHold();
    void followsLocaleLanguage_data();
    void followsLocaleLanguage();
    void readsLocaleVariablesInOrder();
};

void tst_CodePage::isOneToOne_data()
{
    QTest::addColumn<int>("number");
    for (int number : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
        QTest::newRow(qPrintable(QString::number(number))) << number;
}

// Sends all 256 byte values to Unicode and back. This holds only if bytes the code page leaves
// undefined also get a character of their own, as 0x98 in 1251 becomes U+0098; otherwise loading
// and saving would alter them.
void tst_CodePage::isOneToOne()
{
    QFETCH(int, number);
    const CodePage codePage(number);
    std::set<char16_t> characters;
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t character = codePage.toUnicode(static_cast<unsigned char>(byte));
        characters.insert(character);
        QVERIFY(codePage.canEncode(character));
        // The cast matters where char is signed: 0xFF would otherwise compare as -1 against 255.
        QCOMPARE(static_cast<unsigned char>(codePage.fromUnicode(character)), byte);
    }
    QCOMPARE(characters.size(), size_t(256));
}

void tst_CodePage::mapsKnownCharacters_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");

    QTest::newRow("ascii") << 1252 << 0x41 << 0x41;
    QTest::newRow("nul") << 1251 << 0x00 << 0x00;
    QTest::newRow("1251 capital pe") << 1251 << 0xCF << 0x041F;
    QTest::newRow("1251 small ya") << 1251 << 0xFF << 0x044F;
    QTest::newRow("1251 undefined 0x98") << 1251 << 0x98 << 0x0098;
    QTest::newRow("1252 euro") << 1252 << 0x80 << 0x20AC;
    QTest::newRow("1252 no-break space") << 1252 << 0xA0 << 0x00A0;
    QTest::newRow("1252 undefined 0x81") << 1252 << 0x81 << 0x0081;
    QTest::newRow("1250 s caron") << 1250 << 0x9A << 0x0161;
    QTest::newRow("1253 alpha") << 1253 << 0xE1 << 0x03B1;
    // In 1258 accents can follow their letter as separate combining characters, so a converter
    // working on a stream may wait after "a"; a single byte must still give its letter at once.
    QTest::newRow("1258 a, no accent held back") << 1258 << 0x61 << 0x61;
    QTest::newRow("874 ko kai") << 874 << 0xA1 << 0x0E01;
}

void tst_CodePage::mapsKnownCharacters()
{
    QFETCH(int, number);
    QFETCH(int, byte);
    QFETCH(int, character);
    QCOMPARE(int(CodePage(number).toUnicode(static_cast<unsigned char>(byte))), character);
}

void tst_CodePage::replacesWhatItCannotHold()
{
    const CodePage cyrillic(1251);
    // The euro sign itself is in 1251, but the next code point, U+20AD, is not.
    QVERIFY(!cyrillic.canEncode(u'€' + 1));
    QCOMPARE(cyrillic.fromUnicode(u'ä'), '?');
    // Capitals run in order from 0xC0 for U+0410, so U+0416 lies six further on, at 0xC6.
    QCOMPARE(cyrillic.fromUnicode(u'Ж'), '\xC6');
}

void tst_CodePage::followsLocaleLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("number");

    QTest::newRow("russian") << "ru_RU.UTF-8" << 1251;
    QTest::newRow("ukrainian") << "uk_UA" << 1251;
    QTest::newRow("kazakh") << "kk_KZ.UTF-8" << 1251;
    QTest::newRow("polish") << "pl_PL.UTF-8" << 1250;
    QTest::newRow("albanian") << "sq_AL" << 1250;
    QTest::newRow("greek") << "el_GR.UTF-8" << 1253;
    QTest::newRow("turkish") << "tr_TR" << 1254;
    QTest::newRow("hebrew") << "he_IL.UTF-8" << 1255;
    QTest::newRow("persian") << "fa_IR" << 1256;
    QTest::newRow("latvian") << "lv_LV" << 1257;
    QTest::newRow("vietnamese") << "vi_VN" << 1258;
    QTest::newRow("thai") << "th_TH.UTF-8" << 874;
    QTest::newRow("serbian") << "sr_RS.UTF-8" << 1251;
    // The modifier after "@" can override the language's usual page, with or without a codeset
    // before it: Serbian moves from 1251 to 1250, while Bosnian below goes the other way.
    QTest::newRow("serbian latin") << "sr_RS.UTF-8@latin" << 1250;
    QTest::newRow("serbian latin, no codeset") << "sr_RS@latin" << 1250;
    QTest::newRow("serbian cyrillic") << "sr_RS@cyrillic" << 1251;
    QTest::newRow("bosnian") << "bs_BA.UTF-8" << 1250;
    QTest::newRow("bosnian cyrillic") << "bs_BA@cyrillic" << 1251;
    QTest::newRow("azerbaijani") << "az_AZ.UTF-8" << 1254;
    QTest::newRow("azerbaijani cyrillic") << "az_AZ.UTF-8@cyrillic" << 1251;
    QTest::newRow("uzbek") << "uz_UZ.UTF-8" << 1254;
    QTest::newRow("uzbek cyrillic") << "uz_UZ.UTF-8@cyrillic" << 1251;
    QTest::newRow("uzbek latin") << "uz_UZ@latin" << 1254;
    // A modifier that names no script known for the language leaves its usual page in place.
    QTest::newRow("modifier of another language") << "tt_RU@iqtelif" << 1251;
    QTest::newRow("english") << "en_US.UTF-8" << 1252;
    QTest::newRow("C") << "C" << 1252;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << 1252;
    QTest::newRow("POSIX") << "POSIX" << 1252;
    QTest::newRow("unset") << "" << 1252;
    QTest::newRow("language alone") << "ru" << 1251;
    // The whole language code must match: "rup" begins with "ru" but gets the default 1252, not
    // 1251.
    QTest::newRow("not a prefix match") << "rup_RO" << 1252;
}

void tst_CodePage::followsLocaleLanguage()
{
    QFETCH(QString, locale);
    QFETCH(int, number);
    QCOMPARE(CodePage::numberForLocale(locale.toStdString()), number);
}

// Adds the variables from weakest to strongest: LC_CTYPE beats LANG, and LC_ALL beats both. The
// values stay set for the rest of the process; Qt Test runs slots in declaration order, so this
// one comes last.
void tst_CodePage::readsLocaleVariablesInOrder()
{
    qputenv("LANG", "pl_PL.UTF-8");
    // An empty variable counts as unset, so the lookup falls through to LANG.
    qputenv("LC_CTYPE", "");
    qputenv("LC_ALL", "");
    QCOMPARE(CodePage::localeFromEnvironment(), "pl_PL.UTF-8");
    qputenv("LC_CTYPE", "el_GR.UTF-8");
    QCOMPARE(CodePage::localeFromEnvironment(), "el_GR.UTF-8");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    QCOMPARE(CodePage::localeFromEnvironment(), "ru_RU.UTF-8");
}

QTEST_APPLESS_MAIN(tst_CodePage)
#include "tst_code_page.moc"

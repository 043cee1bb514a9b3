#include "app/platform_start.h"

#include <QLocale>
#include <QTest>
#include <QTranslator>

// The toolkit's own words in the user's language, from the translations installed with Qt
// (qt6-translations-l10n).
class tst_DesktopTranslation : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void speaksTheUsersLanguage_data();
    void speaksTheUsersLanguage();
};

void tst_DesktopTranslation::cleanup()
{
    // A translator removes itself from the application when deleted.
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>());
    QLocale::setDefault(QLocale::c());
}

void tst_DesktopTranslation::speaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("context"); // where Qt looks a word up
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");

    // The message box's buttons (Qt's Russian keeps "OK" as it is) and the sheet's context
    // menu.
    QTest::newRow("Russian button") << "ru_RU" << true << "QPlatformTheme"
                                    << "Cancel"
                                    << "Отмена";
    QTest::newRow("Russian menu") << "ru_RU" << true << "QWidgetTextControl"
                                  << "&Copy"
                                  << "&Копировать";
    QTest::newRow("Ukrainian menu") << "uk_UA" << true << "QWidgetTextControl"
                                    << "&Copy"
                                    << "&Копіювати";
    QTest::newRow("German menu") << "de_DE" << true << "QWidgetTextControl"
                                 << "&Copy"
                                 << "&Kopieren";
    QTest::newRow("no language") << "C" << false << "QWidgetTextControl"
                                 << "&Copy"
                                 << "&Copy";
}

void tst_DesktopTranslation::speaksTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, found);
    QFETCH(QString, context);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));

    QCOMPARE(loadToolkitTranslation(*QCoreApplication::instance()), found);
    QCOMPARE(QCoreApplication::translate(context.toLatin1(), word.toLatin1()), expected);
}

QTEST_GUILESS_MAIN(tst_DesktopTranslation)
#include "tst_desktop_translation.moc"

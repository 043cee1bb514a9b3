#include "store/state_folder.h"

#include <QTest>

#include <string>

class tst_StateFolder : public QObject {
    Q_OBJECT

private slots:
    void stateNamesAreOneToOne_data();
    void stateNamesAreOneToOne();
};

void tst_StateFolder::stateNamesAreOneToOne_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("a '!' before or after a '/'") << "/q/a!/b/Mernot.dat"
                                                 << "/q/a/!b/Mernot.dat";
    QTest::newRow("'!!' and '/'") << "/q/a!!b/Mernot.dat"
                                  << "/q/a/b/Mernot.dat";
    QTest::newRow("a '%' that looks like an escape") << "/q/a%21b/Mernot.dat"
                                                     << "/q/a!b/Mernot.dat";
}

// Two notes files never share a name in the state folder, where one's record of a save cut
// short would be taken for the other's.
void tst_StateFolder::stateNamesAreOneToOne()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const auto nameOf = [](const QString& path) {
        return store::StateFolder::nameFor(path.toStdString(), ".saving");
    };
    QVERIFY(nameOf(first) != nameOf(second));
    QCOMPARE(nameOf("/home/ann/Mernot.dat"), std::string("!home!ann!Mernot.dat.saving"));
}

QTEST_GUILESS_MAIN(tst_StateFolder)
#include "tst_state_folder.moc"

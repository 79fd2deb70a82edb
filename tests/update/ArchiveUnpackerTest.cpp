// The reader of unzip's listings of a release archive: which archives it
// lets through by the sizes the long listing states.

#include "support/TestHome.h"
#include "update/ArchiveUnpacker.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {
// unzip's long listing ("-Zl") of entries with the given sizes, as it
// prints them with LC_ALL=C.
QByteArray longListing(const QStringList& names, const QList<QByteArray>& sizes)
{
    QByteArray text = "Archive:  11.zip\nZip file size: 834 bytes, number of entries: "
        + QByteArray::number(names.size()) + "\n";
    for (qsizetype i = 0; i < names.size(); ++i)
        text += "-rw-r--r--  3.0 unx " + sizes[i] + " tx " + sizes[i] + " stor 26-Dec-13 10:25 "
            + names[i].toUtf8() + "\n";
    text += QByteArray::number(names.size()) + " files, 8 bytes uncompressed, 8 bytes compressed:  0.0%\n";
    return text;
}
} // namespace

class ArchiveUnpackerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An archive that would unpack to more than 2 GiB is refused, however
    // large the sizes its entries state.
    void statedSizes_data()
    {
        QTest::addColumn<QList<QByteArray>>("sizes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("small") << QList<QByteArray>{"3", "2"} << true;
        QTest::newRow("exactly 2 GiB") << QList<QByteArray>{"1073741824", "1073741824"} << true;
        QTest::newRow("one byte over 2 GiB") << QList<QByteArray>{"1073741824", "1073741825"} << false;
        QTest::newRow("largest 64-bit size after a byte") << QList<QByteArray>{"1", "9223372036854775807"} << false;
        QTest::newRow("largest 64-bit size after 2 GiB")
            << QList<QByteArray>{"2147483648", "9223372036854775807"} << false;
        QTest::newRow("beyond 64 bits") << QList<QByteArray>{"1", "18446744073709551615"} << false;
        QTest::newRow("negative") << QList<QByteArray>{"1", "-1"} << false;
    }
    void statedSizes()
    {
        QFETCH(QList<QByteArray>, sizes);
        QFETCH(bool, accepted);
        const QStringList names{u"tessaly/Info.json"_s, u"tessaly/tessaly"_s};
        const QByteArray list = names.join(u'\n').toUtf8() + '\n';
        const std::optional<QStringList> entries = ArchiveUnpacker::safeEntries(list, longListing(names, sizes));
        QCOMPARE(entries.has_value(), accepted);
        if (accepted)
            QCOMPARE(*entries, names);
    }
};

TESSALY_TEST_MAIN(ArchiveUnpackerTest)
#include "ArchiveUnpackerTest.moc"

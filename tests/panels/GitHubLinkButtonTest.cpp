/*
 * Checks the button that leads to a GitHub page: its frame grows with the size passed to it, and a
 * click opens the URL only when it is http or https, while a missing URL or another scheme leaves
 * the button disabled.
 */
#include "panels/GitHubLinkButton.h"
#include "support/OpenedUrls.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QUrl>)

class GitHubLinkButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameFollowsTheSize();
    void opensOnlyWebAddresses_data();
    void opensOnlyWebAddresses();
};

void GitHubLinkButtonTest::frameFollowsTheSize()
{
    GitHubLinkButton big(QUrl(u"https://github.com/acme/widgets/issues/12"_s), u"GitHub で開く"_s, 15);
    // Both expected sizes fit a width of twice the given size and a height of the size plus 13: 15
    // gives 30 by 28, and 12 below gives 24 by 25.
    QCOMPARE(big.sizeHint(), QSize(30, 28));
    QCOMPARE(big.toolTip(), u"GitHub で開く"_s);
    GitHubLinkButton small(QUrl(u"https://github.com/acme/widgets/issues/12#issuecomment-1"_s),
                           u"GitHub でこのコメントを開く"_s, 12);
    QCOMPARE(small.sizeHint(), QSize(24, 25));
}

void GitHubLinkButtonTest::opensOnlyWebAddresses_data()
{
    QTest::addColumn<std::optional<QUrl>>("url");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("https") << std::optional(QUrl(u"https://github.com/acme/widgets/issues/12"_s)) << true;
    QTest::newRow("http") << std::optional(QUrl(u"http://ghe.example/acme/widgets/issues/12"_s)) << true;
    // An optional without a value, unlike one holding an empty QUrl, stands for having no address
    // at all.
    QTest::newRow("none") << std::optional<QUrl>() << false;
    QTest::newRow("mail") << std::optional(QUrl(u"mailto:someone@example.com"_s)) << false;
    QTest::newRow("file") << std::optional(QUrl(u"file:///etc/passwd"_s)) << false;
}

void GitHubLinkButtonTest::opensOnlyWebAddresses()
{
    QFETCH(std::optional<QUrl>, url);
    QFETCH(bool, enabled);
    OpenedUrls opened;
    GitHubLinkButton button(url, u"GitHub で開く"_s, 15);
    button.resize(button.sizeHint());
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.isEnabled(), enabled);
    // Clicked in the disabled rows too, since a disabled widget must swallow the click and leave
    // the list empty.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(opened.urls.size(), enabled ? 1 : 0);
    // The guard also keeps the row without a URL from dereferencing an empty optional.
    if (enabled)
        QCOMPARE(opened.urls.first(), *url);
}

TESSALY_TEST_MAIN(GitHubLinkButtonTest)
#include "GitHubLinkButtonTest.moc"

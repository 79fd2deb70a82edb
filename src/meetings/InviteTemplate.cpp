#include "meetings/InviteTemplate.h"

#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString InviteTemplate::key()
{
    return u"inviteTemplate"_s;
}

QString InviteTemplate::defaultText()
{
    return u"お世話になっております。\n"
           u"「{題名}」のオンラインミーティングのご案内です。\n"
           u"\n"
           u"日時：{日時}\n"
           u"参加URL：{URL}\n"
           u"ミーティングID：{ミーティングID}\n"
           u"パスコード：{パスコード}\n"
           u"\n"
           u"当日はこちらからご参加ください。よろしくお願いいたします。"_s;
}

QStringList InviteTemplate::placeholders()
{
    return {u"{題名}"_s, u"{日時}"_s, u"{URL}"_s, u"{ミーティングID}"_s, u"{パスコード}"_s};
}

QString InviteTemplate::current(const UserDefaults& defaults)
{
    const auto stored = defaults.string(key());
    if (!stored || stored->trimmed().isEmpty())
        return defaultText();
    return *stored;
}

} // namespace tessaly

// An issue body with most of what bodies hold (headings, inline markup,
// links and issue references, task lists, nested lists, a quote holding a
// list and code, code, a table, a rule, raw HTML), in the light and the
// dark appearance: markdown-light.png and markdown-dark.png in the folder
// given as the first argument (default: docs/screenshots). Run under Xvfb.

#include "ShotWorld.h"

#include "design/OrbanaAppearance.h"
#include "issues/views/MarkdownView.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

const QString sampleBody = uR"(## 概要
ログイン画面が**表示されない**ことがある。`make -j8` のあと *再起動* すると直る（#12 と関係あり）。
詳しくは https://example.com/issues/12 と [手順書](https://example.com/docs "手順") を参照。~~古い手順~~は使わない。

### やること
- [x] 原因を調べる
- [ ] 修正する **急ぎ**
  - 確認は _丁寧に_
    続きの行
1. 一つ目
2) 二つ目

> 報告者より:
> - 毎朝 9 時ごろに起きる
> ```
> error: session expired
> ```

```cpp
auto session = Session::restore(keychain, /* retries */ 3); // この行はとても長いので横にスクロールして読みます。折り返しません。
```

| 項目 | 値 | メモ |
| :-- | --: | --- |
| 件数 | 42 | `code` |
| 状態 | 未対応 | 長いメモは 220 ポイントで折り返して、次の行に続きます。表は横にもスクロールします。 |

---
<b>HTML はそのまま文字として</b> 見えます。連絡は dev@example.com へ。
)"_s;

int shoot(const QString& path, bool dark)
{
    OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);
    Backdrop window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    auto* view = new MarkdownView(sampleBody, u"acme/widgets"_s);
    column->addWidget(view);
    window.resize(560, 860);
    return ShotWorld::save(window, path);
}

} // namespace

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    return shoot(folder + u"/markdown-light.png"_s, false) | shoot(folder + u"/markdown-dark.png"_s, true);
}

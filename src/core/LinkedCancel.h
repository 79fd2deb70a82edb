#pragma once

#include "core/Cancel.h"

#include <QList>
#include <QPair>

namespace tessaly {

// A cancel flag of its own that also fires when any of its parents fires:
// the work it guards stops both when its owner gives it up and when the
// larger piece of work it belongs to ends. The links to the parents are
// taken back when this object goes, so long-lived parents do not collect
// callbacks. Keep it alive as long as the guarded work runs (a local of the
// coroutine doing the work).
class LinkedCancel {
public:
    explicit LinkedCancel(const QList<CancelFlag>& parents)
    {
        for (const CancelFlag& parent : parents)
            m_links.append({parent, parent.onCancel([flag = m_flag] { flag.cancel(); })});
    }
    ~LinkedCancel()
    {
        for (const auto& [parent, id] : m_links)
            parent.forget(id);
    }
    LinkedCancel(const LinkedCancel&) = delete;
    LinkedCancel& operator=(const LinkedCancel&) = delete;

    const CancelFlag& flag() const { return m_flag; }
    void cancel() const { m_flag.cancel(); }

private:
    CancelFlag m_flag;
    QList<QPair<CancelFlag, int>> m_links;
};

} // namespace tessaly

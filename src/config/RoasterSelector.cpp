#include "RoasterSelector.h"

#include "Application.h"
#include "MachineSettings.h"

namespace {
// Marks the items still listed while the items are reloaded.
constexpr int ListedRole = Qt::UserRole + 1;
constexpr Qt::MatchFlags Exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
} // namespace

RoasterSelector::RoasterSelector() : ElidingComboBox(nullptr)
{
    setEditable(false);
    loadFromSettings(0);
    if (Application *app = Application::instance())
        connect(app, &Application::roasterListChanged, this,
                qOverload<int>(&RoasterSelector::loadFromSettings));
}

void RoasterSelector::loadFromSettings(int index)
{
    using MS = MachineSettings;
    const QStringList keys = MS::machineKeys();
    const int old = count();
    const bool shrunk = keys.size() < old;
    if (shrunk) {
        for (int row = 0; row < old; ++row)
            setItemData(row, false, ListedRole);
    }
    for (const QString &key : keys) {
        // An empty element (a gap, or a key that is no plain name) names no group.
        const QString name =
            key.isEmpty() ? QString() : MS::read(MS::machineGroup(key), MS::MachineName, MS::Default::Shown);
        const int row = findData(key, Qt::UserRole, Exact);
        if (row < 0) {
            addItem(name, key);
            setItemData(count() - 1, true, ListedRole);
        } else {
            setItemText(row, name);
            setItemData(row, true, ListedRole);
        }
    }
    // One change is announced at a time, so at most one machine has gone.
    if (shrunk) {
        const int gone = findData(false, ListedRole, Exact);
        if (gone >= 0)
            removeItem(gone);
    }
    setCurrentIndex(index);
    Q_EMIT hasItems(count() > 0);
}

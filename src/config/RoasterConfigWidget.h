#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <functional>

class QStackedWidget;
class QTabWidget;

// The editor of one machine: its pages as tabs, all bound to the machine key;
// a hint instead while no machine is chosen.
class RoasterConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RoasterConfigWidget(const QString &key);
    // Writes the edits still held back: nothing typed is lost with the editor.
    ~RoasterConfigWidget() override;

    QString key() const { return m_key; }

Q_SIGNALS:
    void nameChanged(const QString &name);

public Q_SLOTS:
    void setKey(const QString &key);

private:
    // Adds a page as the next tab; the page is rebound on every setKey.
    template <typename Page>
    void addPage(Page *page, const QString &title)
    {
        addTab(page, title, [page](const QString &key) { page->setKey(key); });
    }
    void addTab(QWidget *page, const QString &title, std::function<void(const QString &)> bind);

    // Never written through: while it exists the store stays parsed in
    // memory, so each short operation of the pages (each its own store
    // object) reads the parsed store instead of parsing a large file again.
    // Changes made outside this process are still picked up on the next
    // operation.
    QSettings m_storeInUse;
    QString m_key;
    QStackedWidget *m_stack = nullptr;
    QTabWidget *m_tabs = nullptr;
    QList<std::function<void(const QString &)>> m_bindings; // in tab order
};

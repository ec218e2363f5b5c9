#pragma once

#include "ConfigScrollPage.h"

#include <QString>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The "Translation" page: how a reference batch is shifted in time to line
// up with the live batch. Each value is stored the moment it is edited (the
// file follows once the edits pause).
class TranslationConfigPage : public ConfigScrollPage
{
    Q_OBJECT

public:
    TranslationConfigPage();

    // Binds the page to a machine; a loaded check state or number that differs
    // from what its editor showed is written back. The column is written only
    // when typed. The same key again keeps the screen.
    void setKey(const QString &key);

public Q_SLOTS:
    void updateColumn(const QString &column);
    void updateAuto(bool autoEnabled);
    void updateThreshold(int value);
    void updateSkip(int seconds);

private:
    template <typename K, typename V>
    void write(const K &key, const V &value) const;

    QString m_key;
    QLineEdit *m_column = nullptr;
    QCheckBox *m_automatic = nullptr;
    QSpinBox *m_threshold = nullptr;
    QSpinBox *m_skip = nullptr;
};

#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <vector>

namespace data {
class Dataset;
}

namespace dm {
class TFormDM;
}

namespace admin {

// The hot keys of the account set (GG_KEY_HOT) as the definition window edits them.
class HotKeyDefinitions {
public:
    struct Row {
        int XH = 0;
        QString ITEM;
        bool CTRL = false, ALT = false, SHIFT = false;
        int MOD_VALUE = 0;
        int KEY_VALUE = 0;  // 0: no key
        QString KEY_LIST;
        QString RANGE;
    };

    struct Range {
        int ID = 0;
        QString code;  // ShortName; "%" for every window
        QString name;
    };

    explicit HotKeyDefinitions(dm::TFormDM& module) : m_module(module) {}

    // The "适用范围" entries: document types (GG_PZ, ID below 80) and 全部 and the three opening
    // types, by ID; for "CLD_POS" the entry "CLD" takes that code.
    std::vector<Range> ranges(const QString& windowCode) const;
    // The names of the choosable keys, by virtual-key code.
    const std::map<int, QString>& keyNames() const { return m_keyNames; }

    // Reads the choosable keys and the hot keys of the window code ("%": every window). Rows
    // changed and not yet saved keep their changes when read again under another range.
    void open(const QString& range);
    std::vector<Row>& rows() { return m_rows; }
    // A modifier box or the key changed: MOD_VALUE (Ctrl 2 + Alt 1 + Shift 4) and KEY_LIST
    // ("Ctrl+" "Alt+" "Shift+" and the key's name; empty without a key).
    void changed(std::size_t row);
    // The first save checks SetupHotKey (the refusal owned by `owner`); the changed rows in one
    // transaction, each only while it still holds what was read, so that another program's
    // changes are never written over; "保存成功！" or "保存失败！原因：…".
    bool save(const QObject* owner);
    bool modified() const { return !m_edited.empty(); }
    // The rows into a new dataset as an in-memory table (序号, 命令, 热键, 适用范围), for printing
    // and export.
    void fillDataset(data::Dataset& table) const;

private:
    dm::TFormDM& m_module;
    std::map<int, QString> m_keyNames;
    std::vector<Row> m_rows;
    std::map<int, Row> m_read;    // by XH, as read
    std::map<int, Row> m_edited;  // by XH, changed and not saved
    bool m_rightChecked = false;
};

}  // namespace admin

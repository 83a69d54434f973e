#include "platform/data/Dataset.h"

#include "platform/data/FilterExpression.h"
#include "platform/data/Values_p.h"
#include "platform/db/Database.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <numeric>
#include <optional>

namespace data {

namespace {

const QVariant kNull;

FieldKind kindOfType(int typeId, bool* known)
{
    *known = true;
    switch (typeId) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return FieldKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return FieldKind::Float;
        case QMetaType::Bool:
            return FieldKind::Boolean;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            return FieldKind::DateTime;
        case QMetaType::QByteArray:
            return FieldKind::Binary;
        case QMetaType::UnknownType:
            *known = false;
            return FieldKind::Text;
        default:
            return FieldKind::Text;
    }
}

bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

bool hasUpperCase(const QString& name)
{
    for (const QChar c : name)
        if (c.isUpper())
            return true;
    return false;
}

// The spelling of every name in a statement, by its lower-case form; the first one counts.
QHash<QString, QString> spellingsIn(const QString& sql)
{
    QHash<QString, QString> spellings;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_'))
                ++i;
            const QString word = sql.mid(start, i - start);
            const QString lower = word.toLower();
            if (!spellings.contains(lower))
                spellings.insert(lower, word);
        } else {
            ++i;
        }
    }
    return spellings;
}

// Width in "varchar(20)" and scale in "numeric(18,4)".
void sizesOf(const QString& declared, int* width, int* scale)
{
    static const QRegularExpression sizes(
        QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch m = sizes.match(declared);
    if (!m.hasMatch())
        return;
    *width = m.captured(1).toInt();
    if (m.lastCapturedIndex() >= 2)
        *scale = m.captured(2).toInt();
}

bool isPending(quint8 status)
{
    return status == 1 || status == 2 || status == 3;  // Inserted, Modified, Deleted
}

struct ReadSlotGuard {
    int& slot;
    int saved;
    ReadSlotGuard(int& s, int value) : slot(s), saved(s) { slot = value; }
    ~ReadSlotGuard() { slot = saved; }
};

}  // namespace

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::Dataset(db::Database& database, QObject* parent) : QObject(parent), m_database(&database)
{
}

Dataset::~Dataset() = default;

// --- Query mode ---

void Dataset::setSql(const QString& sql, const QVariantList& params)
{
    close();
    m_sql = sql;
    m_params = params;
}

void Dataset::open()
{
    if (!m_database)
        throw DatasetError(QStringLiteral("数据集没有数据库连接"));
    close();
    const QString purpose = QStringLiteral("打开数据");
    // With values to bind, through the connection's kept statement of the text.
    std::optional<db::Statement> statement;
    QSqlQuery unbound;
    if (m_params.isEmpty())
        unbound = m_database->exec(m_sql, {}, purpose);
    else
        statement.emplace(m_database->statement(m_sql, purpose));
    QSqlQuery& query = statement ? statement->read(m_params) : unbound;
    const QSqlRecord record = query.record();
    std::vector<char> inferKind;
    buildFields(record, inferKind);
    m_inMemory = false;
    m_writeTarget.reset();
    loadRows(query, record.count(), inferKind);
    // The sort keys and the filter take the kinds that loading learnt for untyped columns.
    try {
        compileViewRules();
    } catch (...) {
        resetRows();
        throw;
    }
    setState(State::Browse);
    for (int slot = 0; slot < int(m_slots.size()); ++slot)
        calculate(slot);
    rebuildView(NoBookmark);
}

void Dataset::requery()
{
    QVariantList keyValues;
    const bool byKey = !m_keyFields.isEmpty() && isOpen() && !isEmpty();
    const int row = m_current;
    if (byKey)
        for (const QString& key : m_keyFields)
            keyValues << field(key).value();
    open();
    if (byKey && locate(m_keyFields.join(u';'), keyValues, LocateOption::CaseInsensitive))
        return;
    if (row > 0)
        moveTo(std::min(row, recordCount() - 1));
}

bool Dataset::refreshCurrentRow(const QSqlRecord& record)
{
    return refreshCurrent(record, true);
}

bool Dataset::refreshCurrentFields(const QSqlRecord& fields)
{
    return refreshCurrent(fields, false);
}

bool Dataset::refreshCurrent(const QSqlRecord& record, bool wholeRow)
{
    if (m_state != State::Browse || m_pendingCount > 0 || m_current < 0 || m_inMemory)
        return false;
    // Per field, its column of the record (-1: none). The record lists the columns mostly in
    // the fields' order: that is tried first.
    std::vector<int> columns(m_fields.size(), -1);
    const int count = record.count();
    int dataFields = 0;
    int next = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = *m_fields[i];
        if (f.m_added)
            continue;
        ++dataFields;
        if (next < count && record.fieldName(next).compare(f.m_name, Qt::CaseInsensitive) == 0)
            columns[i] = next++;
        else
            columns[i] = record.indexOf(f.m_name);
        if (columns[i] < 0 && wholeRow)
            return false;
    }
    if (wholeRow) {
        // A re-read would build other fields.
        if (dataFields != count)
            return false;
    } else if (int(std::count_if(columns.cbegin(), columns.cend(),
                                 [](int column) { return column >= 0; })) != count) {
        // A column that is no data field (or one named twice).
        return false;
    }
    const int slot = currentSlot();
    QVariant* cells = slotCells(slot);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (columns[i] < 0) {
            if (wholeRow)
                cells[i] = QVariant();
            continue;
        }
        QVariant raw = record.value(columns[i]);
        const FieldKind kind = m_fields[i]->m_kind;
        if (raw.isNull())
            cells[i] = QVariant();
        else if (kind == FieldKind::Integer && raw.typeId() == QMetaType::Double)
            cells[i] = std::move(raw);
        else
            cells[i] = values::fromDatabase(raw, kind);
    }
    calculate(slot);
    rebuildView(slot);
    // As after a re-read, which scrolls onto the row from none (a row filtered out now has
    // scrolled away already).
    if (m_afterScroll && currentSlot() == slot)
        m_afterScroll(*this);
    return true;
}

int Dataset::exec()
{
    if (!m_database)
        throw DatasetError(QStringLiteral("数据集没有数据库连接"));
    return m_database->execute(m_sql, m_params, QStringLiteral("执行"));
}

void Dataset::close()
{
    if (m_state == State::Inactive)
        return;
    resetRows();
    m_current = -1;
    m_bof = m_eof = true;
    setState(State::Inactive);
    emitReset();
}

void Dataset::resetRows()
{
    m_cells.clear();
    m_slots.clear();
    m_originals.clear();
    m_order.clear();
    m_view.clear();
    m_buffer.clear();
    m_modified = false;
    m_pendingCount = 0;
    m_conflict = NoBookmark;
    ++m_version;
}

void Dataset::buildFields(const QSqlRecord& record, std::vector<char>& inferKind)
{
    for (const auto& field : m_fields)
        if (field->m_added && record.indexOf(field->m_name) >= 0)
            throw DatasetError(QStringLiteral("增加的字段[%1]与查询的列同名").arg(field->m_name));
    std::vector<std::unique_ptr<Field>> old = std::move(m_fields);
    m_fields.clear();
    m_columnWidths.reset();
    const QHash<QString, QString> spellings = spellingsIn(m_sql);
    DeclaredColumns tables;
    inferKind.assign(std::size_t(record.count()), 0);

    for (int i = 0; i < record.count(); ++i) {
        const QSqlField column = record.field(i);
        QString name = column.name();
        bool known = true;
        FieldKind kind = kindOfType(column.metaType().id(), &known);
        int width = kind == FieldKind::Text && column.length() > 0 ? column.length() : 0;
        int scale = kind == FieldKind::Float && column.precision() > 0 ? column.precision() : 0;
        if (!column.tableName().isEmpty() &&
            (kind == FieldKind::Text || kind == FieldKind::Float)) {
            // SQLite reports date-times as text; the declared type tells them apart.
            const QString declared = declaredType(column.tableName(), name, tables);
            if (kind == FieldKind::Text &&
                (declared.contains(QLatin1String("date"), Qt::CaseInsensitive) ||
                 declared.contains(QLatin1String("time"), Qt::CaseInsensitive)))
                kind = FieldKind::DateTime;
            int declaredWidth = 0;
            int declaredScale = 0;
            sizesOf(declared, &declaredWidth, &declaredScale);
            if (kind == FieldKind::Text && declaredWidth > 0)
                width = declaredWidth;
            if (kind == FieldKind::Float && declaredScale > 0)
                scale = declaredScale;
        }
        inferKind[std::size_t(i)] = known ? 0 : 1;

        std::unique_ptr<Field> field;
        for (auto& candidate : old) {
            if (candidate && !candidate->m_added &&
                candidate->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                field = std::move(candidate);
                break;
            }
        }
        if (field) {
            field->m_kind = kind;
        } else {
            bool spellingKnown = true;
            if (!hasUpperCase(name)) {
                const QString spelled = spellings.value(name.toLower());
                if (!spelled.isEmpty() && hasUpperCase(spelled))
                    name = spelled;
                else
                    spellingKnown = false;
            }
            field.reset(new Field(this, name, kind, false));
            field->m_spellingKnown = spellingKnown;
            field->m_width = width;
            field->m_scale = scale;
        }
        m_fields.push_back(std::move(field));
    }
    for (auto& candidate : old)
        if (candidate && candidate->m_added)
            m_fields.push_back(std::move(candidate));
    reindexFields();
}

QString Dataset::declaredType(const QString& table, const QString& column,
                              DeclaredColumns& read) const
{
    auto found = read.find(table);
    if (found == read.end()) {
        std::shared_ptr<const db::TableColumns> columns;
        try {
            columns = m_database->tableColumns(table);
        } catch (const db::Error&) {
            // Without the declared types the driver's types stand.
        }
        found = read.insert(table, columns);
    }
    return found.value() ? found.value()->declaredType(column) : QString();
}

void Dataset::loadRows(QSqlQuery& query, int dataColumns, const std::vector<char>& inferKind)
{
    resetRows();
    const int hint = query.size();
    if (hint > 0)
        m_cells.reserve(std::size_t(hint) * std::size_t(m_columns));
    std::vector<char> promote(std::size_t(dataColumns), 0);
    while (query.next()) {
        if (m_rowReader)
            m_rowReader(query);
        for (int c = 0; c < dataColumns; ++c) {
            QVariant raw = query.value(c);
            if (raw.isNull()) {
                m_cells.emplace_back();
                continue;
            }
            const FieldKind kind = m_fields[std::size_t(c)]->m_kind;
            if (inferKind[std::size_t(c)] ||
                (kind == FieldKind::Integer && raw.typeId() == QMetaType::Double)) {
                // SQLite types expression columns by their first value; keep what came.
                if (raw.typeId() == QMetaType::Double)
                    promote[std::size_t(c)] = 1;
                m_cells.push_back(std::move(raw));
                continue;
            }
            m_cells.push_back(values::fromDatabase(raw, kind));
        }
        for (int c = dataColumns; c < m_columns; ++c)
            m_cells.emplace_back();
        m_slots.push_back(Slot::Unchanged);
    }
    const int rows = int(m_slots.size());
    for (int c = 0; c < dataColumns; ++c) {
        Field& f = *m_fields[std::size_t(c)];
        FieldKind kind = f.m_kind;
        if (inferKind[std::size_t(c)]) {
            kind = FieldKind::Integer;
            bool any = false;
            for (int r = 0; r < rows; ++r) {
                const QVariant& v = m_cells[std::size_t(r) * m_columns + c];
                if (v.isNull())
                    continue;
                any = true;
                if (v.typeId() == QMetaType::Double)
                    kind = FieldKind::Float;
                else if (!values::isNumberType(v)) {
                    kind = FieldKind::Text;
                    break;
                }
            }
            if (!any)
                kind = FieldKind::Text;
        } else if (promote[std::size_t(c)]) {
            kind = FieldKind::Float;
        } else {
            continue;
        }
        f.m_kind = kind;
        for (int r = 0; r < rows; ++r) {
            QVariant& v = m_cells[std::size_t(r) * m_columns + c];
            v = values::fromDatabase(v, kind);
        }
    }
    m_order.resize(m_slots.size());
    std::iota(m_order.begin(), m_order.end(), 0);
}

// --- Fields ---

Field& Dataset::addField(const QString& name, FieldKind kind, int width, int scale)
{
    if (isOpen())
        throw DatasetError(QStringLiteral("数据集已打开，不能增加字段[%1]").arg(name));
    if (findField(name))
        throw DatasetError(QStringLiteral("字段[%1]已经存在").arg(name));
    std::unique_ptr<Field> field(new Field(this, name, kind, true));
    field->m_width = width;
    field->m_scale = scale;
    Field& added = *field;
    m_fields.push_back(std::move(field));
    reindexFields();
    return added;
}

void Dataset::createDataset()
{
    if (m_fields.empty())
        throw DatasetError(QStringLiteral("数据集没有字段"));
    close();
    for (auto& field : m_fields)
        field->m_added = false;
    m_inMemory = true;
    m_writeTarget.reset();
    reindexFields();
    compileViewRules();
    resetRows();
    setState(State::Browse);
    rebuildView(NoBookmark);
}

void Dataset::reindexFields()
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
    m_columns = int(m_fields.size());
}

void Dataset::recalculate()
{
    if (!isOpen() || !m_onCalcFields)
        return;
    ensureBrowse();
    for (int slot : m_order)
        calculate(slot);
    ++m_version;
    emitReset();
}

void Dataset::calculate(int slot)
{
    if (!m_onCalcFields || slot < 0)
        return;
    ReadSlotGuard guard(m_readSlot, slot);
    const bool saved = m_calculating;
    m_calculating = true;
    try {
        m_onCalcFields(*this);
    } catch (...) {
        m_calculating = saved;
        throw;
    }
    m_calculating = saved;
}

Field* Dataset::findField(const QString& name) const
{
    for (const auto& field : m_fields)
        if (field->m_name.size() == name.size() &&
            field->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

Field& Dataset::field(const QString& name)
{
    Field* found = findField(name);
    if (!found)
        throw DatasetError(QStringLiteral("没有字段[%1]").arg(name));
    if (!found->m_spellingKnown && found->m_name != name) {
        found->m_name = name;
        found->m_spellingKnown = true;
    }
    return *found;
}

const Field& Dataset::field(const QString& name) const
{
    return const_cast<Dataset*>(this)->field(name);
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto& field : m_fields)
        names << field->m_name;
    return names;
}

void Dataset::adoptFieldSpellings(const QStringList& names)
{
    for (const QString& name : names)
        if (Field* found = findField(name)) {
            found->m_name = name;
            found->m_spellingKnown = true;
        }
}

// --- Values ---

const QVariant& Dataset::cell(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= m_columns || m_state == State::Inactive)
        return kNull;
    if (m_readSlot >= 0)
        return slotCells(m_readSlot)[fieldIndex];
    if (isEditing())
        return m_buffer[std::size_t(fieldIndex)];
    if (m_current < 0)
        return kNull;
    return slotCells(currentSlot())[fieldIndex];
}

const QVariant* Dataset::originalRow(int slot) const
{
    auto found = m_originals.constFind(slot);
    if (found != m_originals.constEnd())
        return found->data();
    if (m_slots[std::size_t(slot)] == Slot::New || m_slots[std::size_t(slot)] == Slot::Inserted)
        return nullptr;
    return slotCells(slot);
}

QVariant Dataset::originalCell(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= m_columns || m_state == State::Inactive)
        return {};
    const int slot = m_readSlot >= 0 ? m_readSlot : currentSlot();
    if (slot < 0)
        return {};
    const QVariant* row = originalRow(slot);
    return row ? row[fieldIndex] : QVariant();
}

void Dataset::writeCell(Field& field, const QVariant& value)
{
    bool ok = false;
    QVariant converted = values::convert(value, field.m_kind, &ok);
    if (!ok)
        throw DatasetError(QStringLiteral("[%1]不是字段[%2]的有效值")
                               .arg(values::text(value), field.displayLabel()));
    if (m_calculating && m_readSlot >= 0) {
        if (!field.m_added)
            throw DatasetError(
                QStringLiteral("计算时只能写增加的字段，不能写[%1]").arg(field.m_name));
        slotCells(m_readSlot)[field.m_index] = std::move(converted);
        return;
    }
    if (!isEditing())
        throw DatasetError(
            QStringLiteral("数据集不在编辑状态，不能修改[%1]").arg(field.displayLabel()));
    QVariant& slot = m_buffer[std::size_t(field.m_index)];
    if (values::same(slot, converted))
        return;
    slot = std::move(converted);
    m_modified = true;
    if (signalsOn()) {
        Q_EMIT fieldChanged(&field);
        Q_EMIT rowChanged(m_current);
    }
    if (field.m_onChange)
        field.m_onChange(field);
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= m_columns)
        return {};
    if (isEditing() && row == m_current)
        return m_buffer[std::size_t(fieldIndex)];
    return slotCells(m_view[std::size_t(row)])[fieldIndex];
}

QString Dataset::displayTextAt(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= m_columns)
        return {};
    return m_fields[std::size_t(fieldIndex)]->textOf(valueAt(row, fieldIndex));
}

Dataset::RowStatus Dataset::rowStatus() const
{
    const int slot = currentSlot();
    if (slot < 0)
        return RowStatus::Unchanged;
    switch (m_slots[std::size_t(slot)]) {
        case Slot::Inserted:
        case Slot::New:
            return RowStatus::Inserted;
        case Slot::Modified:
            return RowStatus::Modified;
        case Slot::Deleted:
            return RowStatus::Deleted;
        default:
            return RowStatus::Unchanged;
    }
}

// --- Cursor ---

void Dataset::checkOpen() const
{
    if (m_state == State::Inactive)
        throw DatasetError(QStringLiteral("数据集没有打开"));
}

void Dataset::ensureBrowse()
{
    checkOpen();
    if (isEditing()) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void Dataset::moveCursor(int row, bool bof, bool eof)
{
    const int oldRow = m_current;
    const int oldSlot = currentSlot();
    const int n = recordCount();
    if (n == 0) {
        m_current = -1;
        m_bof = m_eof = true;
    } else {
        m_current = std::clamp(row, 0, n - 1);
        m_bof = bof;
        m_eof = eof;
    }
    afterMove(oldRow, oldSlot);
}

void Dataset::afterMove(int oldRow, int oldSlot)
{
    // A new row inserted at the current position keeps the number but not the row.
    if ((m_current != oldRow || currentSlot() != oldSlot) && signalsOn())
        Q_EMIT currentRowChanged(m_current);
    if (currentSlot() != oldSlot && m_afterScroll)
        m_afterScroll(*this);
}

void Dataset::first()
{
    ensureBrowse();
    moveCursor(0, true, isEmpty());
}

void Dataset::last()
{
    ensureBrowse();
    moveCursor(recordCount() - 1, isEmpty(), true);
}

void Dataset::next()
{
    ensureBrowse();
    if (m_current < recordCount() - 1) {
        moveCursor(m_current + 1, false, false);
    } else {
        m_eof = true;
        m_bof = isEmpty();
    }
}

void Dataset::prior()
{
    ensureBrowse();
    if (m_current > 0) {
        moveCursor(m_current - 1, false, false);
    } else {
        m_bof = true;
        m_eof = isEmpty();
    }
}

int Dataset::moveBy(int distance)
{
    ensureBrowse();
    if (isEmpty())
        return 0;
    const int from = m_current;
    const int target = from + distance;
    const int last = recordCount() - 1;
    const int to = std::clamp(target, 0, last);
    moveCursor(to, target < 0 || (distance < 0 && to == 0 && from == 0),
               target > last || (distance > 0 && to == last && from == last));
    return to - from;
}

void Dataset::moveTo(int row)
{
    ensureBrowse();
    moveCursor(row, false, false);
}

Dataset::Bookmark Dataset::bookmark() const
{
    return currentSlot();
}

Dataset::Bookmark Dataset::bookmarkAt(int row) const
{
    if (row < 0 || row >= recordCount())
        return NoBookmark;
    return m_view[std::size_t(row)];
}

int Dataset::rowOfBookmark(Bookmark bookmark) const
{
    if (bookmark < 0)
        return -1;
    const auto found = std::find(m_view.begin(), m_view.end(), int(bookmark));
    return found == m_view.end() ? -1 : int(found - m_view.begin());
}

bool Dataset::bookmarkValid(Bookmark bookmark) const
{
    if (bookmark < 0 || bookmark >= Bookmark(m_slots.size()))
        return false;
    const Slot status = m_slots[std::size_t(bookmark)];
    return status != Slot::Deleted && status != Slot::Discarded;
}

bool Dataset::gotoBookmark(Bookmark bookmark)
{
    ensureBrowse();
    const int row = rowOfBookmark(bookmark);
    if (row < 0)
        return false;
    moveCursor(row, false, false);
    return true;
}

// --- Editing ---

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void Dataset::setSlotStatus(int slot, Slot status)
{
    Slot& current = m_slots[std::size_t(slot)];
    m_pendingCount += int(isPending(quint8(status))) - int(isPending(quint8(current)));
    current = status;
}

void Dataset::checkWritable() const
{
    if (m_readOnly)
        throw DatasetError(QStringLiteral("数据集是只读的"));
}

void Dataset::edit()
{
    checkOpen();
    if (isEditing())
        return;
    checkWritable();
    if (isEmpty()) {
        insert();
        return;
    }
    if (m_beforeEdit)
        m_beforeEdit(*this);
    const QVariant* row = slotCells(currentSlot());
    m_buffer.assign(row, row + m_columns);
    m_modified = false;
    setState(State::Edit);
}

void Dataset::insert()
{
    beginInsert(false);
}

void Dataset::append()
{
    beginInsert(true);
}

void Dataset::beginInsert(bool appendAtEnd)
{
    ensureBrowse();
    checkWritable();
    if (m_beforeInsert)
        m_beforeInsert(*this);
    const int oldRow = m_current;
    const int oldSlot = currentSlot();
    const int slot = int(m_slots.size());
    m_slots.push_back(Slot::New);
    m_cells.resize(m_cells.size() + std::size_t(m_columns));
    int row = recordCount();
    if (!appendAtEnd && m_current >= 0) {
        row = m_current;
        const auto at = std::find(m_order.begin(), m_order.end(), oldSlot);
        m_order.insert(at, slot);
    } else {
        m_order.push_back(slot);
    }
    m_view.insert(m_view.begin() + row, slot);
    m_current = row;
    m_bof = m_eof = false;
    m_buffer.assign(std::size_t(m_columns), QVariant());
    ++m_version;
    setState(State::Insert);
    if (signalsOn())
        Q_EMIT rowInserted(row);
    try {
        if (m_onNewRecord)
            m_onNewRecord(*this);
        m_modified = false;  // defaults alone do not keep a new row
        if (m_afterInsert)
            m_afterInsert(*this);
    } catch (...) {
        dropNewRow();
        throw;
    }
    afterMove(oldRow, oldSlot);
}

void Dataset::removeFromOrder(int slot)
{
    const auto at = std::find(m_order.begin(), m_order.end(), slot);
    if (at != m_order.end())
        m_order.erase(at);
}

void Dataset::dropNewRow()
{
    const int slot = currentSlot();
    const int row = m_current;
    m_slots[std::size_t(slot)] = Slot::Discarded;
    removeFromOrder(slot);
    m_view.erase(m_view.begin() + row);
    m_buffer.clear();
    m_modified = false;
    m_current = std::min(row, recordCount() - 1);
    if (m_current < 0)
        m_bof = m_eof = true;
    ++m_version;
    setState(State::Browse);
    if (signalsOn()) {
        Q_EMIT rowRemoved(row);
        Q_EMIT currentRowChanged(m_current);
    }
}

bool Dataset::dataDiffers(const QVariant* before, const QVariant* after) const
{
    for (int c = 0; c < m_columns; ++c)
        if (!m_fields[std::size_t(c)]->m_added && !values::same(before[c], after[c]))
            return true;
    return false;
}

void Dataset::post()
{
    checkOpen();
    if (!isEditing())
        return;
    if (m_beforePost)
        m_beforePost(*this);
    const int slot = currentSlot();
    const bool inserting = m_state == State::Insert;
    QVariant* row = slotCells(slot);
    checkTexts(inserting ? nullptr : row, m_buffer.data());
    const bool changed = inserting || dataDiffers(row, m_buffer.data());
    const bool writesNow = m_updateMode == UpdateMode::Immediate && !m_updateTable.isEmpty();
    if (writesNow && changed) {
        const WriteTarget& target = writeTarget();
        if (inserting)
            writeInsert(m_buffer.data(), target);
        else
            writeUpdate(row, m_buffer.data(), target);
    }
    if (m_updateMode == UpdateMode::Batch && changed &&
        m_slots[std::size_t(slot)] == Slot::Unchanged)
        m_originals.insert(slot, std::vector<QVariant>(row, row + m_columns));
    std::move(m_buffer.begin(), m_buffer.end(), row);
    m_buffer.clear();
    if (inserting)
        setSlotStatus(slot, m_updateMode == UpdateMode::Batch ? Slot::Inserted : Slot::Unchanged);
    else if (m_updateMode == UpdateMode::Batch && changed &&
             m_slots[std::size_t(slot)] == Slot::Unchanged)
        setSlotStatus(slot, Slot::Modified);
    m_modified = false;
    ++m_version;
    setState(State::Browse);
    calculate(slot);
    if (signalsOn())
        Q_EMIT rowChanged(m_current);
    if (m_afterPost)
        m_afterPost(*this);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        dropNewRow();
        return;
    }
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    if (signalsOn())
        Q_EMIT rowChanged(m_current);
}

void Dataset::remove()
{
    checkOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (isEmpty())
        throw DatasetError(QStringLiteral("没有可删除的记录"));
    checkWritable();
    if (m_beforeDelete)
        m_beforeDelete(*this);
    const int row = m_current;
    const int slot = currentSlot();
    const Slot status = m_slots[std::size_t(slot)];
    if (m_updateMode == UpdateMode::Immediate && !m_updateTable.isEmpty())
        writeDelete(originalRow(slot), writeTarget());
    if (m_updateMode == UpdateMode::Batch && status != Slot::Inserted) {
        setSlotStatus(slot, Slot::Deleted);
    } else {
        setSlotStatus(slot, Slot::Discarded);
        m_originals.remove(slot);
        removeFromOrder(slot);
    }
    m_view.erase(m_view.begin() + row);
    m_current = std::min(row, recordCount() - 1);
    m_bof = m_eof = m_current < 0;
    ++m_version;
    if (signalsOn()) {
        Q_EMIT rowRemoved(row);
        Q_EMIT currentRowChanged(m_current);
    }
    if (m_afterDelete)
        m_afterDelete(*this);
    if (m_afterScroll)
        m_afterScroll(*this);
}

void Dataset::appendRecord(const QVariantList& row)
{
    append();
    try {
        const int n = std::min(int(row.size()), m_columns);
        for (int i = 0; i < n; ++i)
            m_fields[std::size_t(i)]->setValue(row.at(i));
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

void Dataset::emptyDataset()
{
    checkOpen();
    cancel();
    resetRows();
    rebuildView(NoBookmark);
}

// --- Write-back ---

void Dataset::setUpdateTable(const QString& table, const QStringList& keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
    m_writeTarget.reset();
    m_columnWidths.reset();
}

void Dataset::setLinkedFields(const QStringList& fields)
{
    m_linkedFields = fields;
    m_writeTarget.reset();
}

void Dataset::setUpdateMode(UpdateMode mode)
{
    if (mode != m_updateMode && m_pendingCount > 0)
        throw DatasetError(QStringLiteral("还有没有保存的修改，不能改变更新方式"));
    m_updateMode = mode;
}

const Dataset::WriteTarget& Dataset::writeTarget()
{
    if (m_writeTarget)
        return *m_writeTarget;
    if (!m_database)
        throw DatasetError(QStringLiteral("数据集没有数据库连接"));
    if (!isPlainName(m_updateTable))
        throw DatasetError(QStringLiteral("更新表名[%1]不合法").arg(m_updateTable));
    QSet<QString> columns;
    for (const QString& column : m_database->columns(m_updateTable))
        columns.insert(column.toLower());
    if (columns.isEmpty())
        throw db::Error(QStringLiteral("保存数据"),
                        QStringLiteral("没有表[%1]").arg(m_updateTable));
    if (m_keyFields.isEmpty())
        throw DatasetError(QStringLiteral("更新表[%1]没有关键字段").arg(m_updateTable));
    auto target = std::make_unique<WriteTarget>();
    for (const auto& field : m_fields)
        if (!field->m_added && isPlainName(field->m_name) &&
            columns.contains(field->m_name.toLower()))
            target->columns.push_back(field->m_index);
    for (const QString& key : m_keyFields) {
        const Field* field = findField(key);
        if (!field || field->m_added || !isPlainName(key) || !columns.contains(key.toLower()))
            throw DatasetError(
                QStringLiteral("关键字段[%1]不在数据集或表[%2]中").arg(key, m_updateTable));
        target->keys.push_back(field->m_index);
    }
    for (const QString& name : m_linkedFields) {
        const Field* field = findField(name);
        if (!field || field->m_added || !columns.contains(name.toLower()))
            throw DatasetError(
                QStringLiteral("字段[%1]不在数据集或表[%2]中").arg(name, m_updateTable));
        target->linked.push_back(field->m_index);
    }
    m_writeTarget = std::move(target);
    return *m_writeTarget;
}

QVariant Dataset::bindable(const QVariant& value, FieldKind kind) const
{
    // Dates travel as text on both engines.
    if (kind == FieldKind::DateTime && value.typeId() == QMetaType::QDateTime)
        return db::dateTimeText(value.toDateTime());
    return value;
}

void Dataset::writeInsert(const QVariant* row, const WriteTarget& target)
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (int c : target.columns) {
        if (row[c].isNull())
            continue;
        names << m_fields[std::size_t(c)]->m_name;
        marks << QStringLiteral("?");
        params << bindable(row[c], m_fields[std::size_t(c)]->m_kind);
    }
    const QString sql = names.isEmpty()
                            ? QStringLiteral("insert into %1 default values").arg(m_updateTable)
                            : QStringLiteral("insert into %1(%2) values(%3)")
                                  .arg(m_updateTable, names.join(u','), marks.join(u','));
    m_database->exec(sql, params, QStringLiteral("保存数据"));
}

namespace {

// Characters as the engines count them (a character outside the basic plane is one).
qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++count;
    return count;
}

}  // namespace

int Dataset::columnWidth(const Field& field)
{
    if (field.m_width > 0 || m_updateTable.isEmpty() || !m_database)
        return field.m_width;
    // Read after the rows: PostgreSQL's driver names no table of a column, and a statement run
    // while a query's rows are still coming would drop them.
    if (!m_columnWidths) {
        m_columnWidths = std::make_unique<QHash<int, int>>();
        DeclaredColumns tables;
        for (const auto& f : m_fields) {
            if (f->m_added || (f->m_kind != FieldKind::Text && f->m_kind != FieldKind::Memo))
                continue;
            int width = 0;
            int scale = 0;
            sizesOf(declaredType(m_updateTable, f->m_name, tables), &width, &scale);
            if (width > 0)
                m_columnWidths->insert(f->m_index, width);
        }
    }
    return m_columnWidths->value(field.m_index);
}

void Dataset::checkTexts(const QVariant* before, const QVariant* after)
{
    // In-memory tables that nothing writes back hold whatever the window puts there.
    if (m_inMemory && m_updateTable.isEmpty())
        return;
    for (const auto& field : m_fields) {
        const int c = field->m_index;
        if (field->m_added ||
            (field->m_kind != FieldKind::Text && field->m_kind != FieldKind::Memo))
            continue;
        if (after[c].isNull() || (before && values::same(before[c], after[c])))
            continue;
        const QString text = after[c].toString();
        if (text.contains(QChar(u'\0')))
            throw db::Refusal(
                QStringLiteral("[%1]中含有空字符(NUL)，不能保存！").arg(field->displayLabel()));
        const int width = columnWidth(*field);
        if (width > 0 && characterCount(text) > width)
            throw db::Refusal(
                QStringLiteral("[%1]不能超过%2个字符！").arg(field->displayLabel()).arg(width));
    }
}

// The row as it was read: the key columns, and the `checked` columns at their values as read.
// Numbers of a known scale match within half a unit of their last decimal, since the engine
// rounds a written value to the column's scale while the dataset keeps the value as posted.
QString Dataset::rowCondition(const WriteTarget& target, const std::vector<int>& checked,
                              const QVariant* before, QVariantList& params) const
{
    QStringList parts;
    const db::Dialect& dialect = m_database->dialect();
    const auto add = [&](int c, bool exact) {
        const Field& field = *m_fields[std::size_t(c)];
        if (before[c].isNull()) {
            parts << field.m_name + QStringLiteral(" is null");
            return;
        }
        params << bindable(before[c], field.m_kind);
        if (exact)
            parts << field.m_name + QStringLiteral("=?");
        else if (field.m_kind == FieldKind::DateTime)
            parts << dialect.sameDateTime(field.m_name);
        else if (field.m_kind == FieldKind::Float && field.m_scale > 0)
            parts << QStringLiteral("abs(%1-?)<=%2")
                         .arg(field.m_name, QString::number(0.5 / std::pow(10.0, field.m_scale),
                                                            'f', field.m_scale + 1));
        else
            parts << field.m_name + QStringLiteral("=?");
    };
    for (int k : target.keys)
        add(k, true);
    for (int c : checked)
        if (std::find(target.keys.begin(), target.keys.end(), c) == target.keys.end())
            add(c, false);
    return parts.join(QStringLiteral(" and "));
}

void Dataset::throwConflict(const QString& purpose, const QVariant* before,
                            const WriteTarget& target, const QString& sql) const
{
    QStringList key;
    for (int k : target.keys)
        key << values::text(before[k]);
    throw RowConflict(
        purpose,
        QStringLiteral("记录[%1]已被其他用户修改或删除，请重新读取后再修改！").arg(key.join(u',')),
        sql);
}

void Dataset::writeUpdate(const QVariant* before, const QVariant* after, const WriteTarget& target)
{
    QStringList sets;
    QVariantList params;
    std::vector<int> changed;
    for (int c : target.columns) {
        if (values::same(before[c], after[c]))
            continue;
        sets << m_fields[std::size_t(c)]->m_name + QStringLiteral("=?");
        params << bindable(after[c], m_fields[std::size_t(c)]->m_kind);
        changed.push_back(c);
    }
    if (sets.isEmpty())
        return;
    const auto isChanged = [&changed](int c) {
        return std::find(changed.begin(), changed.end(), c) != changed.end();
    };
    std::vector<int> checked = changed;
    if (std::any_of(target.linked.begin(), target.linked.end(), isChanged))
        for (int c : target.linked)
            if (!isChanged(c))
                checked.push_back(c);
    const QString where = rowCondition(target, checked, before, params);
    const QString sql =
        QStringLiteral("update %1 set %2 where %3").arg(m_updateTable, sets.join(u','), where);
    const QString purpose = QStringLiteral("保存数据");
    const int rows = m_database->execute(sql, params, purpose);
    if (rows == 0)
        throwConflict(purpose, before, target, sql);
    if (rows != 1)
        throw db::Error(purpose, QStringLiteral("关键字段对应了%1条记录").arg(rows), sql);
}

void Dataset::writeDelete(const QVariant* before, const WriteTarget& target)
{
    if (!before)
        return;
    QVariantList params;
    const QString where = rowCondition(target, target.columns, before, params);
    const QString sql = QStringLiteral("delete from %1 where %2").arg(m_updateTable, where);
    const QString purpose = QStringLiteral("删除数据");
    const int rows = m_database->execute(sql, params, purpose);
    if (rows == 0)
        throwConflict(purpose, before, target, sql);
    if (rows != 1)
        throw db::Error(purpose, QStringLiteral("关键字段对应了%1条记录").arg(rows), sql);
}

void Dataset::applyUpdates()
{
    ensureBrowse();
    if (m_pendingCount == 0)
        return;
    if (m_updateTable.isEmpty())
        throw DatasetError(QStringLiteral("数据集没有更新表"));
    const WriteTarget& target = writeTarget();
    m_conflict = NoBookmark;
    int slotWritten = -1;
    try {
        // Deletes first, so a key freed by a delete can be taken by an insert.
        for (int slot : m_order)
            if (m_slots[std::size_t(slot)] == Slot::Deleted)
                writeDelete(originalRow(slotWritten = slot), target);
        for (int slot : m_order)
            if (m_slots[std::size_t(slot)] == Slot::Modified)
                writeUpdate(originalRow(slotWritten = slot), slotCells(slot), target);
    } catch (const RowConflict&) {
        m_conflict = slotWritten;
        throw;
    }
    for (int slot : m_order)
        if (m_slots[std::size_t(slot)] == Slot::Inserted)
            writeInsert(slotCells(slot), target);
}

void Dataset::commitUpdates()
{
    if (m_pendingCount == 0)
        return;
    std::vector<int> gone;
    for (int slot : m_order) {
        const Slot status = m_slots[std::size_t(slot)];
        if (status == Slot::Deleted) {
            gone.push_back(slot);
            setSlotStatus(slot, Slot::Discarded);
            QVariant* row = slotCells(slot);
            std::fill(row, row + m_columns, QVariant());
        } else if (status == Slot::Inserted || status == Slot::Modified) {
            setSlotStatus(slot, Slot::Unchanged);
        }
    }
    if (!gone.empty()) {
        const QSet<int> drop(gone.begin(), gone.end());
        m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                     [&drop](int slot) { return drop.contains(slot); }),
                      m_order.end());
    }
    m_originals.clear();
    m_pendingCount = 0;
    m_conflict = NoBookmark;
}

void Dataset::cancelUpdates()
{
    checkOpen();
    cancel();
    if (m_pendingCount == 0)
        return;
    const Bookmark keep = bookmark();
    std::vector<int> kept;
    kept.reserve(m_order.size());
    for (int slot : m_order) {
        const Slot status = m_slots[std::size_t(slot)];
        if (status == Slot::Inserted) {
            setSlotStatus(slot, Slot::Discarded);
            QVariant* row = slotCells(slot);
            std::fill(row, row + m_columns, QVariant());
            continue;
        }
        if (status == Slot::Modified || status == Slot::Deleted) {
            auto original = m_originals.find(slot);
            if (original != m_originals.end())
                std::copy(original->begin(), original->end(), slotCells(slot));
            setSlotStatus(slot, Slot::Unchanged);
            calculate(slot);
        }
        kept.push_back(slot);
    }
    m_order.swap(kept);
    m_originals.clear();
    m_pendingCount = 0;
    m_conflict = NoBookmark;
    rebuildView(keep);
}

// --- Filter and sort ---

void Dataset::compileViewRules()
{
    m_filterExpression.reset();
    if (!m_filterText.trimmed().isEmpty())
        m_filterExpression =
            FilterExpression::compile(m_filterText, [this](const QString& name, FieldKind* kind) {
                const Field* f = findField(name);
                if (f)
                    *kind = f->m_kind;
                return f ? f->m_index : -1;
            });
    m_sortKeys = parseSort(m_sortText);
}

std::vector<Dataset::SortKey> Dataset::parseSort(const QString& text) const
{
    std::vector<SortKey> keys;
    for (QString part : text.split(u',', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        bool descending = false;
        QStringList words = part.split(u' ', Qt::SkipEmptyParts);
        if (words.size() > 1) {
            const QString order = words.takeLast();
            if (order.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0)
                descending = true;
            else if (order.compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0)
                words << order;
        }
        QString name = words.join(u' ');
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        const Field* f = findField(name);
        if (!f)
            throw DatasetError(QStringLiteral("排序的字段[%1]不存在").arg(name));
        keys.push_back({f->m_index, f->m_kind, descending});
    }
    return keys;
}

void Dataset::setFilterText(const QString& text)
{
    if (!isOpen()) {
        m_filterText = text;
        m_filterExpression.reset();
        return;
    }
    ensureBrowse();
    const QString previous = m_filterText;
    m_filterText = text;
    try {
        compileViewRules();
    } catch (...) {
        m_filterText = previous;
        compileViewRules();
        throw;
    }
    if (m_filtered)
        rebuildView(bookmark());
}

void Dataset::setFilter(FilterPredicate predicate)
{
    if (isOpen())
        ensureBrowse();
    m_filterPredicate = std::move(predicate);
    if (isOpen() && m_filtered)
        rebuildView(bookmark());
}

void Dataset::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (isOpen())
        ensureBrowse();
    m_filtered = filtered;
    if (isOpen())
        rebuildView(bookmark());
}

void Dataset::setSort(const QString& sort)
{
    if (!isOpen()) {
        m_sortText = sort;
        m_sortKeys.clear();
        return;
    }
    ensureBrowse();
    std::vector<SortKey> keys = parseSort(sort);
    m_sortText = sort;
    m_sortKeys = std::move(keys);
    rebuildView(bookmark());
}

namespace {

// One row's sort value in a form that compares without looking into a QVariant.
struct SortCell {
    double number = 0;
    QStringView text;
    const QVariant* raw = nullptr;
    bool null = true;
};

}  // namespace

void Dataset::sortView()
{
    const std::size_t n = m_view.size();
    const std::size_t columns = std::size_t(m_columns);
    std::vector<std::vector<SortCell>> keyColumns(m_sortKeys.size());
    std::deque<QString> spilled;  // text of odd values; a deque keeps them where the views point
    for (std::size_t k = 0; k < m_sortKeys.size(); ++k) {
        const SortKey& key = m_sortKeys[k];
        std::vector<SortCell>& column = keyColumns[k];
        column.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const QVariant& v = m_cells[std::size_t(m_view[i]) * columns + std::size_t(key.field)];
            SortCell& cell = column[i];
            cell.raw = &v;
            if (v.isNull())
                continue;
            cell.null = false;
            switch (key.kind) {
                case FieldKind::Text:
                case FieldKind::Memo:
                    if (v.typeId() == QMetaType::QString)
                        cell.text = *static_cast<const QString*>(v.constData());
                    break;
                case FieldKind::Integer:
                case FieldKind::Float:
                case FieldKind::Boolean:
                    if (values::isNumberType(v))
                        cell.number = values::number(v);
                    else
                        cell.raw = nullptr;
                    break;
                case FieldKind::DateTime:
                    if (v.typeId() == QMetaType::QDateTime) {
                        const QDateTime& at = *static_cast<const QDateTime*>(v.constData());
                        cell.number = double(at.date().toJulianDay()) * 86400000.0 +
                                      at.time().msecsSinceStartOfDay();
                    } else {
                        cell.raw = nullptr;
                    }
                    break;
                case FieldKind::Binary:
                    break;
            }
            if (!cell.raw) {
                // A value that is not of the field's kind (kept as read): compare it as text.
                cell.raw = &v;
                spilled.push_back(values::text(v));
                cell.text = spilled.back();
            }
        }
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    const std::vector<SortKey>& keys = m_sortKeys;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const SortCell& x = keyColumns[k][std::size_t(a)];
            const SortCell& y = keyColumns[k][std::size_t(b)];
            int c = 0;
            if (x.null || y.null) {
                c = x.null == y.null ? 0 : (x.null ? -1 : 1);
            } else if (keys[k].kind == FieldKind::Binary) {
                c = values::compare(*x.raw, *y.raw, keys[k].kind);
            } else if (x.text.data() || y.text.data() || keys[k].kind == FieldKind::Text ||
                       keys[k].kind == FieldKind::Memo) {
                c = values::compareCaseless(x.text, y.text);
            } else {
                c = x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
            }
            if (c != 0)
                return keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<int> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = m_view[std::size_t(order[i])];
    m_view.swap(sorted);
}

bool Dataset::passesFilter(int slot) const
{
    if (m_filterExpression && !m_filterExpression->matches(slotCells(slot)))
        return false;
    if (m_filterPredicate) {
        ReadSlotGuard guard(m_readSlot, slot);
        return m_filterPredicate(*this);
    }
    return true;
}

void Dataset::rebuildView(Bookmark keep)
{
    const int oldSlot = currentSlot();
    m_view.clear();
    m_view.reserve(m_order.size());
    const bool filtering = m_filtered && (m_filterExpression || m_filterPredicate);
    for (int slot : m_order) {
        const Slot status = m_slots[std::size_t(slot)];
        if (status == Slot::Deleted || status == Slot::Discarded)
            continue;
        if (filtering && status != Slot::New && !passesFilter(slot))
            continue;
        m_view.push_back(slot);
    }
    if (!m_sortKeys.empty())
        sortView();
    const int row = rowOfBookmark(keep);
    if (row >= 0) {
        m_current = row;
        m_bof = m_eof = false;
    } else {
        m_current = isEmpty() ? -1 : 0;
        m_bof = true;
        m_eof = isEmpty();
    }
    ++m_version;
    emitReset();
    if (currentSlot() != oldSlot && m_afterScroll)
        m_afterScroll(*this);
}

// --- Locate and lookup ---

std::vector<int> Dataset::resolveFields(const QString& names) const
{
    std::vector<int> indexes;
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    for (const QString& part : names.split(separators, Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        const Field* f = findField(name);
        if (!f)
            throw DatasetError(QStringLiteral("没有字段[%1]").arg(name));
        indexes.push_back(f->m_index);
    }
    return indexes;
}

std::vector<Dataset::Needle> Dataset::needles(const QString& fieldNames,
                                              const QVariantList& keyValues) const
{
    const std::vector<int> fields = resolveFields(fieldNames);
    if (fields.size() != std::size_t(keyValues.size()) || fields.empty())
        throw DatasetError(QStringLiteral("查找的字段[%1]与值的个数不同").arg(fieldNames));
    std::vector<Needle> result;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldKind kind = m_fields[std::size_t(fields[i])]->m_kind;
        const QVariant& value = keyValues.at(qsizetype(i));
        bool ok = false;
        QVariant converted = values::convert(value, kind, &ok);
        result.push_back({fields[i], kind, converted, values::text(value), ok});
    }
    return result;
}

QString Dataset::indexKey(const QVariant* row, const std::vector<Needle>& needles) const
{
    QString key;
    for (const Needle& needle : needles) {
        const QVariant& v = row[needle.field];
        if (v.isNull())
            key += QChar(0x1);
        else if (values::isNumberType(v))
            key += QString::number(values::number(v), 'g', 17);
        else
            key += values::text(v).toCaseFolded();
        key += QChar(0x1f);
    }
    return key;
}

int Dataset::findRow(const std::vector<Needle>& needles, LocateOptions options) const
{
    const bool caseless = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    const Qt::CaseSensitivity sensitivity = caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;

    auto matches = [&](const QVariant* row) {
        for (const Needle& needle : needles) {
            const QVariant& v = row[needle.field];
            if (needle.value.isNull() && needle.text.isEmpty()) {
                if (!v.isNull())
                    return false;
                continue;
            }
            if (v.isNull())
                return false;
            const bool textual = needle.kind == FieldKind::Text || needle.kind == FieldKind::Memo;
            if (partial || textual) {
                const QString* stored = v.typeId() == QMetaType::QString
                                            ? static_cast<const QString*>(v.constData())
                                            : nullptr;
                const QString converted = stored ? QString() : values::text(v);
                const QString& s = stored ? *stored : converted;
                const bool hit = partial ? s.startsWith(needle.text, sensitivity)
                                         : s.compare(needle.text, sensitivity) == 0;
                if (!hit)
                    return false;
            } else if (!needle.convertible || values::compare(v, needle.value, needle.kind) != 0) {
                return false;
            }
        }
        return true;
    };

    bool indexable = caseless && !partial && recordCount() >= 64;
    for (const Needle& needle : needles)
        if (!needle.convertible || needle.value.isNull())
            indexable = false;
    if (indexable) {
        std::vector<int> fields;
        for (const Needle& needle : needles)
            fields.push_back(needle.field);
        if (m_keyIndexVersion != m_version || m_keyIndexFields != fields) {
            m_keyIndex.clear();
            m_keyIndex.reserve(recordCount());
            for (int row = 0; row < recordCount(); ++row) {
                const QString key = indexKey(slotCells(m_view[std::size_t(row)]), needles);
                if (!m_keyIndex.contains(key))
                    m_keyIndex.insert(key, row);
            }
            m_keyIndexFields = fields;
            m_keyIndexVersion = m_version;
        }
        std::vector<QVariant> probe(static_cast<std::size_t>(m_columns));
        for (const Needle& needle : needles)
            probe[std::size_t(needle.field)] = needle.value;
        const int row = m_keyIndex.value(indexKey(probe.data(), needles), -1);
        if (row >= 0 && matches(slotCells(m_view[std::size_t(row)])))
            return row;
        if (row < 0)
            return -1;
    }
    for (int row = 0; row < recordCount(); ++row)
        if (matches(slotCells(m_view[std::size_t(row)])))
            return row;
    return -1;
}

bool Dataset::locate(const QString& fieldNames, const QVariantList& keyValues,
                     LocateOptions options)
{
    ensureBrowse();
    const int row = findRow(needles(fieldNames, keyValues), options);
    if (row < 0)
        return false;
    moveCursor(row, false, false);
    return true;
}

QVariant Dataset::lookup(const QString& keyFields, const QVariantList& keyValues,
                         const QString& resultFields) const
{
    checkOpen();
    const std::vector<int> results = resolveFields(resultFields);
    const int row = findRow(needles(keyFields, keyValues), LocateOption::CaseInsensitive);
    if (row < 0)
        return {};
    if (results.size() == 1)
        return valueAt(row, results.front());
    QVariantList list;
    for (int index : results)
        list << valueAt(row, index);
    return list;
}

// --- Controls ---

void Dataset::disableControls()
{
    ++m_disabledControls;
}

void Dataset::enableControls()
{
    if (m_disabledControls == 0)
        return;
    if (--m_disabledControls == 0)
        Q_EMIT rowsReset();
}

void Dataset::emitReset()
{
    if (signalsOn())
        Q_EMIT rowsReset();
}

// --- Copy helpers ---

void Dataset::copyStructureFrom(const Dataset& other)
{
    close();
    m_fields.clear();
    for (const auto& source : other.m_fields) {
        std::unique_ptr<Field> copy(new Field(this, source->m_name, source->m_kind, false));
        copy->m_label = source->m_label;
        copy->m_width = source->m_width;
        copy->m_displayWidth = source->m_displayWidth;
        copy->m_scale = source->m_scale;
        copy->m_readOnly = source->m_readOnly;
        copy->m_visible = source->m_visible;
        copy->m_tag = source->m_tag;
        copy->m_displayFormat = source->m_displayFormat;
        copy->m_editFormat = source->m_editFormat;
        m_fields.push_back(std::move(copy));
    }
    reindexFields();
    createDataset();
}

void Dataset::appendRecordFrom(const Dataset& other)
{
    other.checkOpen();
    if (other.isEmpty())
        throw DatasetError(QStringLiteral("没有可复制的记录"));
    std::vector<QVariant> copied(static_cast<std::size_t>(m_columns));
    std::vector<char> present(std::size_t(m_columns), 0);
    for (const auto& field : m_fields)
        if (const Field* source = other.findField(field->m_name)) {
            copied[std::size_t(field->m_index)] = source->value();
            present[std::size_t(field->m_index)] = 1;
        }
    append();
    try {
        for (const auto& field : m_fields)
            if (present[std::size_t(field->m_index)])
                field->setValue(copied[std::size_t(field->m_index)]);
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

}  // namespace data

#include "documents/DocumentModel.h"

#include "datamodule/Balances.h"
#include "datamodule/CodeRename.h"
#include "datamodule/FormHelpers.h"
#include "datamodule/Numbering.h"
#include "datamodule/TFormDM.h"
#include "documents/OpenAmounts.h"
#include "platform/db/Database.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace documents {

namespace {

const QString approvedFlag = QStringLiteral("T");
const QString unapprovedFlag = QStringLiteral("F");
const QString deletedElsewhere = QStringLiteral("该单已被其他用户删除！");

void prepare(data::Dataset& dataset, const QString& table, const QStringList& keys)
{
    dataset.setUpdateTable(table, keys);
    dataset.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

void applyIfOpen(data::Dataset& dataset)
{
    if (dataset.isOpen())
        dataset.applyUpdates();
}

void commitIfOpen(data::Dataset& dataset)
{
    if (dataset.isOpen())
        dataset.commitUpdates();
}

// Head fields that other documents, postings and prints write while a window holds the
// document: they are not the document's content.
bool writtenElsewhere(const QString& field)
{
    static const QStringList fields{QStringLiteral("SH"),  QStringLiteral("SHR"),
                                    QStringLiteral("DY"),  QStringLiteral("PZH"),
                                    QStringLiteral("EJS"), QStringLiteral("WJS")};
    return fields.contains(field, Qt::CaseInsensitive);
}

// The columns of a table the stored-document text is made of: the head's without the fields
// written elsewhere.
QStringList contentColumns(db::Database& db, const QString& table, bool head)
{
    QStringList columns;
    for (const QString& column : db.tableColumns(table)->names)
        if (!head || !writtenElsewhere(column))
            columns << column;
    return columns;
}

QString selectList(const QStringList& columns)
{
    // A table without columns is left to the engine to refuse.
    return columns.isEmpty() ? QStringLiteral("*") : columns.join(u',');
}

void appendValue(QString& text, const QVariant& value)
{
    if (!value.isNull())
        text += value.toString();
    text += value.isNull() ? QLatin1Char('\x01') : QLatin1Char('\x02');
}

void appendRows(QString& text, db::Database& db, const QString& sql, const QString& id,
                const QString& purpose)
{
    db::Statement statement = db.statement(sql, purpose);
    QSqlQuery& rows = statement.read({id});
    const int columns = rows.record().count();
    while (rows.next()) {
        for (int i = 0; i < columns; ++i)
            appendValue(text, rows.value(i));
        text += QLatin1Char('\x03');
    }
}

// Makes the text of the rows a dataset loads, as appendRows makes it from a select of
// `columns`.
std::function<void(const QSqlQuery&)> contentReader(QString& text, const QStringList& columns)
{
    return [&text, columns, positions = std::vector<int>()](const QSqlQuery& row) mutable {
        if (positions.size() != std::size_t(columns.size())) {
            const QSqlRecord record = row.record();
            positions.clear();
            for (const QString& column : columns)
                positions.push_back(record.indexOf(column));
        }
        for (const int i : positions)
            appendValue(text, i >= 0 ? row.value(i) : QVariant());
        text += QLatin1Char('\x03');
    };
}

// Keeps the text of what a dataset loads while it lives.
class ContentReading {
public:
    ContentReading(data::Dataset& dataset, QString& text, const QStringList& columns)
        : m_dataset(dataset)
    {
        dataset.setRowReader(contentReader(text, columns));
    }
    ~ContentReading() { m_dataset.setRowReader({}); }
    ContentReading(const ContentReading&) = delete;
    ContentReading& operator=(const ContentReading&) = delete;

private:
    data::Dataset& m_dataset;
};

// The head's part of the text from its whole row, as appendRows gives it from its content.
void appendHead(QString& text, const QSqlRecord& head)
{
    for (int i = 0; i < head.count(); ++i)
        if (!writtenElsewhere(head.fieldName(i)))
            appendValue(text, head.value(i));
    text += QLatin1Char('\x03');
}

}  // namespace

DocumentModel::DocumentModel(dm::TFormDM& module, const DocumentType& type, QObject* parent)
    : QObject(parent),
      m_module(module),
      m_connection(&module.MainConnection),
      m_type(type),
      m_head(module.MainConnection),
      m_lines(module.MainConnection),
      m_settlements(module.MainConnection)
{
    prepare(m_head, type.headTable, {QStringLiteral("ID")});
    prepare(m_lines, type.lineTable, {QStringLiteral("ID"), QStringLiteral("XH")});
    if (type.hasSettlements())
        prepare(m_settlements, type.settlementTable, {QStringLiteral("ID"), QStringLiteral("XH")});
}

DocumentModel::~DocumentModel() = default;

db::Database& DocumentModel::database() const
{
    return *m_connection;
}

void DocumentModel::useConnection(db::Database& connection)
{
    close();
    m_partner.reset();
    m_partnerColumns.reset();
    m_connection = &connection;
    m_head.setDatabase(&connection);
    m_lines.setDatabase(&connection);
    m_settlements.setDatabase(&connection);
}

QString DocumentModel::postingLabel(bool approve)
{
    return approve ? QStringLiteral("审核通过") : QStringLiteral("取消审核");
}

// --- Loading ---

void DocumentModel::close()
{
    m_head.close();
    m_lines.close();
    m_settlements.close();
    m_docNo.clear();
    m_storedContent = {};
    m_isNewDoc = false;
    emitState();
}

LoadResult DocumentModel::load(const QString& number)
{
    close();
    if (number.isEmpty())
        return LoadResult::Nothing;
    if (number.size() > DocNoMaxLength) {
        ui::warn(QStringLiteral("单据编号不能超过%1个字符！").arg(DocNoMaxLength));
        return LoadResult::Refused;
    }
    try {
        if (m_module.LacksDocRight(m_type.code, QStringLiteral("See")))
            return LoadResult::Nothing;
        StoredContent read;
        openHead(number, read);
        const bool found = !m_head.isEmpty();
        if (found) {
            const QString maker = m_head.field(QStringLiteral("ZDR")).asString();
            const QString seeAll = QStringLiteral("SEE_ALL_DJ");
            if (maker != m_module.session().OperatorName &&
                m_module.LacksOtherRight(nullptr, seeAll)) {
                // Closed first: the refusal shows over an empty window, not over the slip.
                close();
                m_module.LacksOtherRight(this, seeAll);
                return LoadResult::Refused;
            }
        } else if (m_module.LacksDocRight(m_type.code, QStringLiteral("Add"))) {
            close();
            return LoadResult::Refused;
        }
        m_docNo = number;
        openDetails(read);
        if (found) {
            m_isNewDoc = false;
            m_storedContent = read;
            afterOpen(false);
            emitState();
            return LoadResult::Loaded;
        }
        m_isNewDoc = true;
        m_head.append();
        m_head.field(QStringLiteral("ID")).setValue(number);
        m_head.field(QStringLiteral("ZDR")).setValue(m_module.session().OperatorName);
        m_head.field(QStringLiteral("SH")).setValue(unapprovedFlag);
        fillNewHead(m_head);
        m_head.post();
        m_lines.append();
        afterOpen(true);
        emitState();
        return LoadResult::Created;
    } catch (const db::Error& error) {
        close();
        ui::showFailure(QStringLiteral("读取单据"), error.text());
        return LoadResult::Refused;
    }
}

// The window's queries name the columns: a statement of every column is prepared again at each
// open, since its columns follow the table.
QString DocumentModel::columnList(const QString& table) const
{
    return selectList(database().tableColumns(table)->names);
}

void DocumentModel::openHead(const QString& number, StoredContent& read)
{
    m_head.setSql(m_type.headSql(columnList(m_type.headTable)), {number});
    const ContentReading reading(m_head, read.head,
                                 contentColumns(database(), m_type.headTable, true));
    m_head.open();
    read.headVersion = database().dataVersion();
    read.openSerial = database().openSerial();
}

void DocumentModel::openDetails(StoredContent& read)
{
    m_lines.setSql(m_type.lineSql(columnList(m_type.lineTable)), {m_docNo});
    {
        const ContentReading reading(m_lines, read.lines,
                                     contentColumns(database(), m_type.lineTable, false));
        m_lines.open();
    }
    noteLinesVersion(database(), read);
    if (m_type.hasSettlements()) {
        m_settlements.setSql(m_type.settlementSql(columnList(m_type.settlementTable)),
                             {m_docNo});
        const ContentReading reading(m_settlements, read.settlements,
                                     contentColumns(database(), m_type.settlementTable, false));
        m_settlements.open();
    }
}

void DocumentModel::reload()
{
    if (m_docNo.isEmpty() || m_isNewDoc)
        return;
    const QString number = m_docNo;
    try {
        StoredContent read;
        openHead(number, read);
        if (m_head.isEmpty()) {
            close();
            ui::warn(deletedElsewhere);
            return;
        }
        openDetails(read);
        m_storedContent = read;
        afterOpen(false);
    } catch (const db::Error& error) {
        close();
        ui::showFailure(QStringLiteral("读取单据"), error.text());
        return;
    }
    emitState();
}

QString DocumentModel::newDocNo()
{
    QString number;
    try {
        dm::GetNewDocNo(database(), m_module.session(), m_type.code, number);
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("读取单据编号"), error.text());
        return {};
    }
    return number;
}

QString DocumentModel::adjacentDocNo(const QString& current, const QString& direction)
{
    QString number = current;
    try {
        dm::GetAdjacentDocNo(database(), m_module.session(), m_type.code, current, direction,
                              number);
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("读取单据编号"), error.text());
        return current;
    }
    return number;
}

// --- State ---

bool DocumentModel::isApproved() const
{
    if (!isOpen())
        return false;
    return m_head.field(QStringLiteral("SH")).asBool();
}

DocumentState DocumentModel::state() const
{
    if (!isOpen())
        return DocumentState::None;
    if (m_isNewDoc)
        return DocumentState::New;
    return isApproved() ? DocumentState::Approved : DocumentState::Saved;
}

bool DocumentModel::hasUnsavedChanges() const
{
    return isOpen() && (m_head.hasChanges() || m_lines.hasChanges());
}

bool DocumentModel::holdsGoodsLines() const
{
    const data::Field* code = m_lines.findField(QStringLiteral("SPBM"));
    if (!code)
        return false;
    for (int row = 0; row < m_lines.recordCount(); ++row)
        if (!m_lines.valueAt(row, code->index()).toString().trimmed().isEmpty())
            return true;
    return false;
}

void DocumentModel::emitState()
{
    Q_EMIT stateChanged(state());
}

QVariant DocumentModel::headValue(const QString& field) const
{
    if (!isOpen())
        return {};
    const data::Field* f = m_head.findField(field);
    return f ? f->value() : QVariant();
}

bool DocumentModel::refuseField(const QString& text, const QString& field)
{
    ui::warn(text);
    Q_EMIT focusRequested(field);
    return false;
}

// --- Saving ---

bool DocumentModel::checkLines()
{
    if (m_lines.isEditing())
        m_lines.post();
    for (int row = m_lines.recordCount() - 1; row >= 0; --row) {
        m_lines.moveTo(row);
        if (m_lines.field(QStringLiteral("SPBM")).asString().trimmed().isEmpty())
            m_lines.remove();
    }
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        m_lines.moveTo(row);
        if (lineLacksQuantity(m_lines)) {
            ui::warn(QStringLiteral("当前行的[") + quantityCaption() +
                     QStringLiteral("]还没有填写呢！"));
            Q_EMIT lineFocusRequested(row, QStringLiteral("SL"));
            return false;
        }
        const int position = row + 1;
        if (m_lines.field(QStringLiteral("XH")).asInt() != position ||
            m_lines.field(QStringLiteral("ID")).asString() != m_docNo) {
            m_lines.edit();
            m_lines.field(QStringLiteral("XH")).setValue(position);
            m_lines.field(QStringLiteral("ID")).setValue(m_docNo);
            m_lines.post();
        }
        // The summary follows the first line; unchanged lines of a stored document keep it.
        if (position == 1 && (m_isNewDoc || m_lines.hasChanges()))
            setSummary(m_head, m_lines);
    }
    if (m_lines.isEmpty()) {
        ui::warn(noLinesText());
        return false;
    }
    m_lines.first();
    if (m_head.isEditing())
        m_head.post();
    return true;
}

void DocumentModel::revertUnwritableHeadFields()
{
    if (m_head.isEditing())
        m_head.post();
    const QStringList writable = approvedWritableFields();
    bool changed = false;
    for (int i = 0; i < m_head.fieldCount(); ++i) {
        const data::Field& field = m_head.fieldAt(i);
        if (field.isAdded() || writable.contains(field.name(), Qt::CaseInsensitive))
            continue;
        if (field.value() != field.oldValue())
            changed = true;
    }
    if (!changed)
        return;
    m_head.edit();
    for (int i = 0; i < m_head.fieldCount(); ++i) {
        data::Field& field = m_head.fieldAt(i);
        if (field.isAdded() || writable.contains(field.name(), Qt::CaseInsensitive))
            continue;
        if (field.value() != field.oldValue())
            field.setValue(field.oldValue());
    }
    m_head.post();
}

QString DocumentModel::storedApprovalFlag(bool lock)
{
    const QVariant stored =
        database().scalar(QStringLiteral("select SH from %1 where ID=?").arg(m_type.headTable) +
                              (lock ? database().dialect().forUpdate() : QString()),
                          {m_docNo}, QStringLiteral("锁定单据"));
    if (!stored.isValid())
        throw db::Refusal(deletedElsewhere);
    return stored.toString();
}

void DocumentModel::requireChosenGoodsStored()
{
    if (!m_lines.isOpen() || !m_lines.findField(QStringLiteral("SPBM")))
        return;
    QStringList codes;
    const int current = m_lines.currentRow();
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        m_lines.moveTo(row);
        const QString code = m_lines.field(QStringLiteral("SPBM")).asString();
        if (code.trimmed().isEmpty() ||
            code.compare(dm::StoredCode(m_lines, QStringLiteral("SPBM")), Qt::CaseInsensitive) ==
                0 ||
            codes.contains(code, Qt::CaseInsensitive))
            continue;
        codes << code;
    }
    if (current >= 0)
        m_lines.moveTo(current);
    // A few statements for the whole slip, not one per line; the rows are held in the order of
    // the key's index, as every writer holds them.
    db::Database& db = database();
    constexpr qsizetype codesPerStatement = 200;
    for (qsizetype from = 0; from < codes.size(); from += codesPerStatement) {
        const QStringList part = codes.mid(from, codesPerStatement);
        QSqlQuery stored = db.exec(
            QStringLiteral("select BM from BM_SP where BM in (%1)")
                    .arg(QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(','))) +
                db.dialect().forKeyShare(),
            QVariantList(part.begin(), part.end()), QStringLiteral("查找商品"));
        QStringList found;
        while (stored.next())
            found << stored.value(0).toString();
        for (const QString& code : part) {
            if (!found.contains(code, Qt::CaseInsensitive))
                throw db::Refusal(
                    QStringLiteral("商品[%1]已不存在，可能已被其他用户删除，请重新选择商品！")
                        .arg(code));
        }
    }
}

void DocumentModel::requireStoredUnapproved(bool lock)
{
    if (storedApprovalFlag(lock) == approvedFlag)
        throw db::Refusal(QStringLiteral("该单已由其他用户审核通过！"));
}

bool DocumentModel::writeDocument(bool checkUnchanged)
{
    const bool pending = m_isNewDoc || m_head.hasChanges() || m_lines.hasChanges() ||
                         (m_settlements.isOpen() && m_settlements.hasChanges());
    if (!pending) {
        // Nothing to write; a document deleted, approved or changed elsewhere is still no
        // success (a print would show what is no longer stored).
        if (checkUnchanged) {
            requireStoredUnapproved(false);
            requireStoredAsLoaded(database(), true);
        }
        return true;
    }
    StoredContent written;
    try {
        db::Transaction transaction(database(), db::Transaction::Mode::Immediate);
        if (m_isNewDoc) {
            // Another terminal stored the number since takeFreeNumber looked.
            if (numberStored(m_docNo))
                return false;
        } else {
            // Held until the commit: no approval elsewhere slips in between the check and the
            // write, and nothing is written over a document another user saved meanwhile (the
            // rows' own check compares only the columns written).
            requireStoredUnapproved(true);
            requireStoredAsLoaded(database(), true);
        }
        requireChosenGoodsStored();
        beforeWrite();
        m_head.applyUpdates();
        applyIfOpen(m_lines);
        applyIfOpen(m_settlements);
        written = storedContent(database(), true);
        transaction.commit();
    } catch (const db::Error&) {
        // On PostgreSQL the head's key refuses a number another terminal stored after the
        // check; rolled back, the document takes the next one as above.
        if (m_isNewDoc && numberStored(m_docNo))
            return false;
        throw;
    }
    noteLinesVersion(database(), written);
    m_storedContent = written;
    return true;
}

bool DocumentModel::numberStored(const QString& number)
{
    return database()
               .scalar(QStringLiteral("select count(*) from %1 where ID=?").arg(m_type.headTable),
                       {number}, QStringLiteral("读取单据"))
               .toInt() > 0;
}

bool DocumentModel::takeFreeNumber()
{
    if (!numberStored(m_docNo))
        return true;
    const QString taken = m_docNo;
    const QString next = newDocNo();
    if (next.isEmpty())
        return false;
    if (numberStored(next))
        throw db::Refusal(QStringLiteral("单据编号[%1]已被其他单据使用！").arg(taken));
    renumber(next);
    ui::inform(QStringLiteral("单据编号[%1]已被其他单据使用，本单改用编号[%2]！").arg(taken, next));
    return true;
}

void DocumentModel::renumber(const QString& number)
{
    m_docNo = number;
    for (data::Dataset* rows : {&m_head, &m_lines, &m_settlements}) {
        if (!rows->isOpen())
            continue;
        // A later read of the document (the refresh after a posting) reads the new number.
        rows->setParams({number});
        const int current = rows->currentRow();
        for (int row = 0; row < rows->recordCount(); ++row) {
            rows->moveTo(row);
            if (rows->field(QStringLiteral("ID")).asString() == number)
                continue;
            rows->edit();
            rows->field(QStringLiteral("ID")).setValue(number);
            rows->post();
        }
        if (current >= 0)
            rows->moveTo(current);
    }
}

bool DocumentModel::save(bool silent)
{
    return save(silent, true);
}

bool DocumentModel::save(bool silent, bool checkUnchanged)
{
    if (!isOpen())
        return false;
    const bool approved = isApproved();
    try {
        if (approved) {
            // Only the fields the window leaves open on an approved document are written;
            // voucher number and settled amounts belong to other documents.
            revertUnwritableHeadFields();
            if (m_lines.isOpen())
                m_lines.cancelUpdates();
            if (m_settlements.isOpen())
                m_settlements.cancelUpdates();
            db::Transaction transaction(database(), db::Transaction::Mode::Immediate);
            if (storedApprovalFlag(true) != approvedFlag)
                throw db::Refusal(QStringLiteral("该单已由其他用户取消审核！"));
            requireStoredAsLoaded(database(), true);
            m_head.applyUpdates();
            StoredContent written = storedContent(database(), true);
            transaction.commit();
            noteLinesVersion(database(), written);
            m_storedContent = written;
        } else {
            if (!checkHead())
                return false;
            if (!checkLines())
                return false;
            if (m_isNewDoc && !takeFreeNumber())
                return false;
            // False while the number goes to another terminal's document at the same moment.
            while (!writeDocument(checkUnchanged))
                if (!takeFreeNumber())
                    return false;
        }
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("保存"), error.text());
        return false;
    }
    m_head.commitUpdates();
    commitIfOpen(m_lines);
    commitIfOpen(m_settlements);
    if (!silent)
        ui::inform(QStringLiteral("保存成功！"));
    if (m_isNewDoc) {
        m_isNewDoc = false;
        try {
            dm::SaveDocNo(database(), m_module.session(), m_type.code, m_docNo);
        } catch (const db::Error& error) {
            // The document is stored; only the day's serial counter lags behind, which the
            // next number passes over anyway.
            ui::warn(QStringLiteral("单据已保存，但记录单据流水号失败！原因：") + error.text());
        }
    }
    emitState();
    return true;
}

// --- Deleting ---

bool DocumentModel::remove()
{
    if (!isOpen())
        return false;
    if (isApproved()) {
        ui::warn(QStringLiteral("该单已审核通过，不能删除！"));
        return false;
    }
    if (!ui::askYesNo(QStringLiteral("您确信要删除该单吗?"), QStringLiteral("提示：")))
        return false;
    if (m_isNewDoc) {
        // Nothing is stored yet: the number's serial stays free.
        close();
        ui::inform(QStringLiteral("删除成功！"));
        return true;
    }
    try {
        db::Transaction transaction(database(), db::Transaction::Mode::Immediate);
        if (storedApprovalFlag(true) == approvedFlag)
            throw db::Refusal(QStringLiteral("该单已审核通过，不能删除！"));
        if (m_type.hasSettlements())
            database().execute(
                QStringLiteral("delete from %1 where ID=?").arg(m_type.settlementTable),
                {m_docNo}, QStringLiteral("删除结算记录"));
        database().execute(QStringLiteral("delete from %1 where ID=?").arg(m_type.lineTable),
                           {m_docNo}, QStringLiteral("删除单据明细"));
        database().execExpectingOne(
            QStringLiteral("delete from %1 where ID=? and SH='F'").arg(m_type.headTable),
            {m_docNo}, QStringLiteral("删除单据"));
        transaction.commit();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("删除"), error.text());
        return false;
    }
    close();
    ui::inform(QStringLiteral("删除成功！"));
    return true;
}

// --- Approval ---

bool DocumentModel::approve()
{
    if (!isOpen())
        return false;
    // An unchanged document is compared with the stored one by the posting, under lock.
    if (!save(true, false))
        return false;
    if (isApproved())
        return false;
    if (!checkBeforePosting(true))
        return false;
    return runPosting(true);
}

bool DocumentModel::unapprove()
{
    if (!isOpen() || !isApproved())
        return false;
    try {
        // The refusals are read from the stored head: a voucher or a receipt made elsewhere
        // since the document was loaded counts.
        QSqlQuery stored = database().exec(
            QStringLiteral("select * from %1 where ID=?").arg(m_type.headTable), {m_docNo},
            QStringLiteral("读取单据"));
        if (stored.next()) {
            const QString refusal =
                unapproveRefusal(stored.value(QStringLiteral("PZH")),
                                 m_type.hasSettlements() ? stored.value("EJS").toDouble() : 0,
                                 m_type.hasSettlements() ? stored.value("XJS").toDouble() : 0);
            if (!refusal.isEmpty()) {
                ui::warn(refusal);
                return false;
            }
        }
    } catch (const db::Error& error) {
        ui::showFailure(postingLabel(false), error.text());
        return false;
    }
    // A remark typed on the approved document is kept before the posting reads the head again.
    if (m_head.hasChanges() && !save(true))
        return false;
    if (!checkBeforePosting(false))
        return false;
    return runPosting(false);
}

bool DocumentModel::runPosting(bool approve)
{
    const QString label = postingLabel(approve);
    try {
        // Inside another transaction the data version does not tell what that one changed.
        const bool outermost = !database().inTransaction();
        db::Transaction transaction(database(), db::Transaction::Mode::Immediate);
        PostingContext context{database(), approve, label, nullptr};
        postInTransaction(context, approve, outermost);
        transaction.commit();
        // The posting checked the lines under its lock and wrote none of them.
        noteLinesVersion(database(), m_storedContent);
    } catch (const db::Error& error) {
        m_postedHead = {};
        m_postedHeadWhole = true;
        ui::showFailure(label, error.text());
        return false;
    }
    // The posting wrote SH and SHR by a statement: the head takes the row as stored.
    try {
        rereadHead();
        m_storedContent.headVersion = m_storedContent.linesVersion;
    } catch (const db::Error& error) {
        m_storedContent.headVersion.reset();
        ui::showFailure(QStringLiteral("读取单据"), error.text());
    }
    emitState();
    ui::inform(label + QStringLiteral("成功！"));
    try {
        afterCommit(approve);
    } catch (...) {
        // The posting stands; what failed after it is told in the usual words.
        ui::showException(std::current_exception(), QString());
    }
    return true;
}

void DocumentModel::rereadHead()
{
    const QSqlRecord stored = std::exchange(m_postedHead, QSqlRecord());
    const bool whole = std::exchange(m_postedHeadWhole, true);
    if (stored.isEmpty() ||
        !(whole ? m_head.refreshCurrentRow(stored) : m_head.refreshCurrentFields(stored)))
        m_head.requery();
}

void DocumentModel::postInTransaction(PostingContext& context, bool approve, bool outermost)
{
    db::Database& db = context.database;

    // 1. Locks in one order: the head (below), the stock rows in key order, then (step 4) the
    //    partner row. No other document's posting takes this head.
    std::vector<std::vector<StockMove>> movesByLine;
    std::vector<StockMove> allMoves;
    movesByLine.reserve(std::size_t(m_lines.recordCount()));
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        m_lines.moveTo(row);
        movesByLine.push_back(stockMoves(m_lines, approve));
        allMoves.insert(allMoves.end(), movesByLine.back().begin(), movesByLine.back().end());
    }
    // The head: approving, one conditional write both locks it and proves it still
    // unapproved; un-approving, it is read under lock for the refusals first.
    const QString expected = approve ? unapprovedFlag : approvedFlag;
    const dm::Session& session = m_module.session();
    // The content check below and the head's values after the commit take the row as stored
    // from the write (returning it). On SQLite, while nothing changed the file since the head
    // was taken into the window, the window holds that row already but for the fields written.
    const QString flag = approve ? approvedFlag : unapprovedFlag;
    const QString takenElsewhere = approve ? QStringLiteral("该单已由其他用户审核通过或删除！")
                                           : QStringLiteral("该单已由其他用户取消审核或删除！");
    const QString writePurpose = QStringLiteral("写入单据审核标志");
    const QString headSelect = selectList(db.tableColumns(m_type.headTable)->names);
    const QString write =
        QStringLiteral("update %1 set SH=?,SHR=? where ID=? and SH=?").arg(m_type.headTable);
    const QVariantList writeParams{flag, session.OperatorName, m_docNo, expected};
    const bool versioned = outermost && db.dataVersion().has_value();
    bool headKept = false;
    const auto takeRow = [this](QSqlQuery& row) {
        if (!row.next())
            return false;
        m_postedHead = row.record();
        m_postedHeadWhole = true;
        // The key is the document number: no second row.
        while (row.next()) {
        }
        return true;
    };
    const auto writeHead = [&] {
        if (!versioned) {
            db::Statement statement =
                db.statement(write + QStringLiteral(" returning ") + headSelect, writePurpose);
            if (!takeRow(statement.read(writeParams)))
                throw db::Refusal(takenElsewhere);
            return;
        }
        if (db.execute(write, writeParams, writePurpose) != 1)
            throw db::Refusal(takenElsewhere);
        headKept = unchangedSince(db, m_storedContent.headVersion);
        if (headKept) {
            QSqlRecord written;
            QSqlField approval(QStringLiteral("SH"), QMetaType(QMetaType::QString));
            approval.setValue(flag);
            QSqlField approver(QStringLiteral("SHR"), QMetaType(QMetaType::QString));
            approver.setValue(session.OperatorName);
            written.append(approval);
            written.append(approver);
            m_postedHead = written;
            m_postedHeadWhole = false;
            return;
        }
        db::Statement statement = db.statement(
            QStringLiteral("select %1 from %2 where ID=?").arg(headSelect, m_type.headTable),
            QStringLiteral("读取单据"));
        if (!takeRow(statement.read({m_docNo})))
            throw db::Refusal(takenElsewhere);
    };
    if (approve) {
        writeHead();
    } else {
        QSqlQuery stored = db.exec(
            QStringLiteral("select SH,PZH%1 from %2 where ID=?")
                    .arg(m_type.hasSettlements() ? QStringLiteral(",EJS,XJS") : QString(),
                         m_type.headTable) +
                db.dialect().forUpdate(),
            {m_docNo}, QStringLiteral("锁定单据"));
        if (!stored.next() || stored.value(0).toString() != expected)
            throw db::Refusal(QStringLiteral("该单已由其他用户取消审核或删除！"));
        const bool money = m_type.hasSettlements();
        const QString refusal =
            unapproveRefusal(stored.value(1), money ? stored.value(2).toDouble() : 0,
                             money ? stored.value(3).toDouble() : 0);
        if (!refusal.isEmpty())
            throw db::Refusal(refusal);
        writeHead();
    }
    // The head is held now: what is posted must be the document as stored, not a copy that
    // another user changed since (edited and saved, or un-approved, edited and approved). The
    // settlement rows post nothing.
    requireStoredAsLoaded(db, false, headKept ? nullptr : &m_postedHead, headKept);

    LockedStockRows stockRows;
    if (!allMoves.empty())
        stockRows = LockStockRows(db, allMoves);
    context.stockRows = &stockRows;
    const auto forgetRows = qScopeGuard([&context] { context.stockRows = nullptr; });

    // 2. Re-checks against the locked rows.
    checkInPosting(context);

    // 3. Lines from the last to the first.
    for (int row = m_lines.recordCount() - 1; row >= 0; --row) {
        m_lines.moveTo(row);
        checkLineInPosting(context, m_lines);
        for (const StockMove& move : movesByLine[std::size_t(row)])
            PostStockLine(db, move, context.label, session.AllowNegativeStock,
                          session.PriceDecimals, stockRows);
    }
    WriteStockRows(db, stockRows);

    // 4. Partner balances and member totals. The partner row is locked only now, after the
    //    head and the stock rows, by the statement that moves its balance: it is held from
    //    there to the commit, with no read before the write.
    const PartnerBalanceMove move = partnerBalanceMove(approve);
    if (!move.code.isEmpty()) {
        data::Dataset& partner = movePartnerBalance(db, move);
        context.partner = &partner;
        postPartner(context);
        if (partner.isEditing())
            partner.post();
        partner.applyUpdates();
    }
}

DocumentModel::StoredContent DocumentModel::storedContent(db::Database& db, bool withSettlements,
                                                        const QSqlRecord* storedHead,
                                                        const QString* lines,
                                                        const QString* head) const
{
    StoredContent content;
    const auto read = [&](QString& text, const QString& table, bool head, const QString& order,
                          const QString& purpose) {
        appendRows(text, db,
                   QStringLiteral("select %1 from %2 where ID=?%3")
                       .arg(selectList(contentColumns(db, table, head)), table, order),
                   m_docNo, purpose);
    };
    const QString byLine = QStringLiteral(" order by XH");
    if (head)
        content.head = *head;
    else if (storedHead)
        appendHead(content.head, *storedHead);
    else
        read(content.head, m_type.headTable, true, QString(), QStringLiteral("读取单据"));
    if (lines)
        content.lines = *lines;
    else
        read(content.lines, m_type.lineTable, false, byLine, QStringLiteral("读取单据明细"));
    if (withSettlements && m_type.hasSettlements())
        read(content.settlements, m_type.settlementTable, false, byLine,
             QStringLiteral("读取结算记录"));
    return content;
}

void DocumentModel::noteLinesVersion(db::Database& db, StoredContent& content)
{
    content.linesVersion = db.dataVersion();
    content.openSerial = db.openSerial();
}

bool DocumentModel::unchangedSince(db::Database& db, const std::optional<unsigned>& noted) const
{
    const std::optional<unsigned> version = db.dataVersion();
    return version && noted == version && m_storedContent.openSerial == db.openSerial();
}

void DocumentModel::requireStoredAsLoaded(db::Database& db, bool withSettlements,
                                          const QSqlRecord* storedHead, bool headKept)
{
    // Nothing changed the database since the lines were read or written: they are as stored.
    const bool linesKept = unchangedSince(db, m_storedContent.linesVersion);
    if (headKept && linesKept && !withSettlements)
        return;
    const StoredContent stored =
        storedContent(db, withSettlements, storedHead, linesKept ? &m_storedContent.lines : nullptr,
                      headKept ? &m_storedContent.head : nullptr);
    if (stored.head != m_storedContent.head || stored.lines != m_storedContent.lines ||
        (withSettlements && stored.settlements != m_storedContent.settlements))
        throw db::Refusal(QStringLiteral("该单已被其他用户修改，请重新打开该单！"));
}

data::Dataset& DocumentModel::movePartnerBalance(db::Database& database,
                                                 const PartnerBalanceMove& move)
{
    const QString table = QStringLiteral("BM_WLDW");
    const std::shared_ptr<const db::TableColumns> columns = database.tableColumns(table);
    if (!m_partner || columns != m_partnerColumns) {
        // Built again when the table's columns changed since; the row itself comes from the
        // move below. The balance and member rules read and write only their own columns.
        m_partnerSelect.clear();
        for (const QString& column : columns->names)
            if (dm::PartnerPostingColumns().contains(column, Qt::CaseInsensitive))
                m_partnerSelect << column;
        m_partner = std::make_unique<data::Dataset>(database);
        m_partner->setUpdateTable(table, {QStringLiteral("BM")});
        m_partner->setUpdateMode(data::Dataset::UpdateMode::Batch);
        m_partner->setSql(QStringLiteral("select %1 from %2 where 1=0")
                              .arg(selectList(m_partnerSelect), table));
        m_partner->open();
        m_partnerColumns = columns;
        m_partnerPositions.clear();
        for (int i = 0; i < m_partner->fieldCount(); ++i) {
            const QString name = m_partner->fieldAt(i).name();
            const auto found = std::find_if(
                m_partnerSelect.cbegin(), m_partnerSelect.cend(), [&name](const QString& column) {
                    return column.compare(name, Qt::CaseInsensitive) == 0;
                });
            m_partnerPositions.push_back(found == m_partnerSelect.cend()
                                             ? -1
                                             : int(found - m_partnerSelect.cbegin()));
        }
    }
    // The fields stay; only the row is taken, as the move stored it.
    m_partner->cancelUpdates();
    m_partner->emptyDataset();
    const dm::PartnerBalanceStatement update =
        dm::PartnerBalanceUpdate(move.code, move.field, move.add, move.amount, m_partnerSelect);
    db::Statement statement = database.statement(update.sql, QStringLiteral("写入往来单位"));
    QSqlQuery& row = statement.read(update.params);
    if (row.next()) {
        // By position (the row lists the columns in their order): a value by name builds the
        // whole record each time.
        QVariantList values;
        values.reserve(m_partner->fieldCount());
        for (const int column : m_partnerPositions)
            values << (column >= 0 ? row.value(column) : QVariant());
        m_partner->appendRecord(values);
        m_partner->commitUpdates();
        // The code is the key: no second row.
        while (row.next()) {
        }
    }
    return *m_partner;
}

// --- Default hooks ---

void DocumentModel::fillNewHead(data::Dataset&) {}

void DocumentModel::afterOpen(bool) {}

bool DocumentModel::checkHead()
{
    return true;
}

bool DocumentModel::lineLacksQuantity(data::Dataset& lines)
{
    const data::Field* gift = lines.findField(QStringLiteral("ZP"));
    const bool isGift = gift && gift->asString() == approvedFlag;
    return lines.field(QStringLiteral("SL")).asDouble() == 0 && !isGift;
}

QString DocumentModel::quantityCaption() const
{
    return QStringLiteral("数量");
}

QString DocumentModel::noLinesText() const
{
    return QStringLiteral("还没有填写商品明细呢！");
}

void DocumentModel::setSummary(data::Dataset& head, data::Dataset& lines)
{
    dm::SetSummaryFromDocType(database(), m_type.code, head,
                              lines.field(QStringLiteral("SPMC")).asString());
}

void DocumentModel::beforeWrite() {}

QStringList DocumentModel::approvedWritableFields() const
{
    return {QStringLiteral("BZ")};
}

bool DocumentModel::checkBeforePosting(bool)
{
    return true;
}

QString DocumentModel::unapproveRefusal(const QVariant& voucherNo, double settled,
                                        double paid) const
{
    if (!voucherNo.toString().trimmed().isEmpty())
        return QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！");
    if (m_type.hasSettlements() && SettledByOthers(settled, paid))
        return QStringLiteral("该单已有其它相关结算记录，不能取消审核！");
    return {};
}

void DocumentModel::checkInPosting(PostingContext&) {}

void DocumentModel::checkLineInPosting(PostingContext&, data::Dataset&) {}

std::vector<StockMove> DocumentModel::stockMoves(data::Dataset&, bool)
{
    return {};
}

DocumentModel::PartnerBalanceMove DocumentModel::partnerBalanceMove(bool)
{
    return {};
}

void DocumentModel::postPartner(PostingContext&) {}

void DocumentModel::afterCommit(bool) {}

QVariant DocumentModel::printVariable(const QString&, int, int) const
{
    return {};
}

}  // namespace documents

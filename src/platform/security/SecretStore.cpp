/*
 * Keeps text values in a JSON file of two levels, group and then key. Nothing is cached: a read
 * loads the file anew, and a change loads it, edits the object in memory and replaces the whole
 * file.
 */
#include "platform/security/SecretStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace security {

namespace {

QJsonObject load(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened reads as an empty object, so the first write needs no existing
    // file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void save(const QString& fileName, const QJsonObject& all)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the secrets file");
    // Set before the content is written, so that the temporary file never holds secrets while
    // others may read it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(all).toJson(QJsonDocument::Indented));
    // The old file stays in place until commit() succeeds; a failed write leaves it as it was.
    if (!file.commit())
        throw std::runtime_error("cannot write the secrets file");
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

SecretStore::SecretStore(const QString& fileName) : m_fileName(fileName) {}

QString SecretStore::read(const QString& group, const QString& key) const
{
    // A missing group or key falls through as an empty value, so an absent secret reads as an
    // empty string.
    return load(m_fileName).value(group).toObject().value(key).toString();
}

void SecretStore::write(const QString& group, const QString& key, const QString& value)
{
    QJsonObject all = load(m_fileName);
    QJsonObject section = all.value(group).toObject();
    // Nothing to change: the file is not written, so a file that cannot be written does not
    // stop a write that changes nothing.
    if (value.isEmpty() ? !section.contains(key) : section.value(key).toString() == value)
        return;
    if (value.isEmpty())
        section.remove(key);
    else
        section.insert(key, value);
    // Removing the last key of a group removes the group too.
    if (section.isEmpty())
        all.remove(group);
    else
        all.insert(group, section);
    save(m_fileName, all);
}

void SecretStore::removeGroup(const QString& group)
{
    QJsonObject all = load(m_fileName);
    if (!all.contains(group))
        return;
    all.remove(group);
    save(m_fileName, all);
}

}  // namespace security

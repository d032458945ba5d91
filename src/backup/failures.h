#pragma once

// What a backup, restore or copy says when the engine, the server or the disk fails: always a
// Chinese reason, the engine's own text after it.

#include <QString>

namespace tavimor::backup
{

// The reason in plain words for the failures a user meets with a server or a disk (connection
// refused or broken, a server that does not answer, a full disk); empty for other texts.
QString plainFailureReason(const QString &engineMessage);

// "无法<doing> <where>：<reason>。（数据库引擎的信息：<engineMessage>）". The reason is the plain one,
// else the sentence of the data layer; never empty, even when the engine said nothing.
QString failureText(const QString &doing, const QString &where, const QString &engineMessage);

// The engine's own text inside a message of the data layer ("（数据库引擎的信息：…）"); empty when none.
QString engineInfo(const QString &message);

// A message for the user made from one that may be empty or carry only the engine's English.
QString withReason(const QString &message);

// The reason of a failed write to a file: "磁盘已满" for a full disk or a file size limit, else
// the system's text.
QString fileWriteReason(int errorNumber, const QString &systemText);

} // namespace tavimor::backup

#pragma once

#include "errors.h"

namespace tavimor::backup
{

// A fault of an archive or of a backup, restore or copy. The message is for the user, in Chinese.
class BackupError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The receiver of the progress notifications cleared the continue flag.
class Stopped : public BackupError
{
public:
    Stopped() : BackupError(QStringLiteral("已停止。")) {}
};

} // namespace tavimor::backup

#pragma once

#include "cli.h"

namespace tavimor::cli {

// One sub-command of tavimor-db: its options and what it does.
struct Command {
    CommandSyntax syntax;
    int (*run)(const Options &options);
    // Draws text (the reports): runs under a GUI application on the offscreen platform, for the
    // fonts; it never shows a window.
    bool drawsText = false;
};

const Command &initCommand();
const Command &demoCommand();
const Command &verifyCommand();
const Command &reportCommand();
const Command &backupCommand();
const Command &restoreCommand();
const Command &copyCommand();
const Command &exportCommand();
const Command &importCommand();
const Command &historyCommand();
const Command &timetableCommand();
const Command &lessonCommand();
const Command &clashesCommand();
const Command &payCommand();
const Command &refundCommand();
const Command &payoutCommand();
const Command &voidCommand();
const Command &ledgerCommand();
const Command &balancesCommand();
const Command &receiptCommand();
const Command &statementCommand();
const Command &statementsCommand();

} // namespace tavimor::cli

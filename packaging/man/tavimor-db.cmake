# Writes the manual page of tavimor-db from the tool's own usage texts, so that the page names every
# command and option the tool has:
#   cmake -DTOOL=path/to/tavimor-db -DVERSION=0.1 -DDATE=2026-12-12 -DOUT=tavimor-db.1 -P tavimor-db.cmake
# The default database's folder is shown as ~/.local/share, whoever builds the page.

set(home /tavimor-man-home)
function(usage_of out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${home} --unset=XDG_DATA_HOME --unset=TAVIMOR_DATABASE
                            ${TOOL} ${ARGN}
                    OUTPUT_VARIABLE text RESULT_VARIABLE code)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${TOOL} ${ARGN} failed (${code})")
    endif()
    string(REPLACE "${home}" "~" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as troff: backslashes and hyphens escaped, no line starting with a control character.
function(troff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

usage_of(general --help)
# The commands: the lines of the overview between "命令：" and the blank line after them.
string(REGEX MATCH "命令：\n(.*)\n\n" commands "${general}")
string(REGEX REPLACE "^命令：\n" "" commands "${commands}")
string(REGEX REPLACE "\n\n.*$" "" commands "${commands}")
string(REGEX MATCHALL "(^|\n)  [a-z]+" names "${commands}")

# Left-aligned: Chinese lines have no spaces to stretch.
set(page ".TH TAVIMOR\\-DB 1 \"${DATE}\" \"Tavimor ${VERSION}\" \"用户命令\"
.ad l
.SH 名称
tavimor\\-db \\- 建立、填充、检查、备份和导出家教中心客户管理系统的数据库
.SH 用法
.B tavimor\\-db
.I 命令
.RI [ 选项 ]
.br
.B tavimor\\-db
.B \\-\\-version
|
.B \\-\\-help
.br
.B tavimor\\-db
.I 命令
.B \\-\\-help
.SH 说明
.B tavimor\\-db
是图形程序
.BR tavimor (1)
的命令行工具，不需要图形桌面。它建立新的数据库（init），填入演示数据（demo），检查数据库（verify），
把报表写成 PDF（report），备份、还原和复制数据库（backup、restore、copy），导出导入名册（export、import），
列出修改历史（history）、课程表和排课冲突（timetable、lesson、clashes），记账（pay、refund、payout、void、ledger、balances）。
成功时退出状态为 0，出错时为 1，命令行写错时为 2，并用中文说明原因。
.SH 命令
")
foreach(name ${names})
    string(STRIP "${name}" name)
    usage_of(usage ${name} --help)
    troff(usage "${usage}")
    string(APPEND page ".SS ${name}\n.nf\n${usage}\n.fi\n")
endforeach()
troff(rest "${general}")
string(REGEX REPLACE "^.*\n\n(每个命令都接受.*)$" "\\1" rest "${rest}")
string(APPEND page ".SH 数据库地址
.nf
${rest}
.fi
.SH 环境变量
.TP
.B TAVIMOR_DATABASE
没有
.B \\-\\-database
时使用的数据库地址。
.TP
.B TAVIMOR_SERVER_SILENCE
备份、还原和复制时，PostgreSQL 服务器多少秒没有回应就放弃（默认 60）。
.TP
.B PGPASSFILE\\fR, \\fBPGPASSWORD\\fR, \\fBPGUSER
PostgreSQL 的登录方式，地址里没有密码时使用。
.SH 文件
.TP
.I ~/.local/share/客户管理系统数据库/jiajiao.db
默认的数据库文件。
.SH 参见
.BR tavimor (1)
")
file(WRITE ${OUT} "${page}")

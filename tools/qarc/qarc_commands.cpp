// qarc_commands: the table of qarc's commands. A command is added here, by
// name, with the line 'qarc --help' shows for it, its help text and its entry.
#include "qarc_command.h"

std::span<const QarcCommand> qarc_commands() {
    // In the order of their names: 'qarc --help' lists them as they stand.
    static const QarcCommand table[] = {
        {"compress", "compress [--best] IN OUT", qarc_compress_help, qarc_run_compress},
        {"create", "create OUT [--host FILE] [--crc-trailer] [--best] [--name NAME] FILE...", qarc_create_help,
         qarc_run_create},
        {"decode", "decode BLOCK OUT", qarc_decode_help, qarc_run_decode},
        {"extract", "extract ARCHIVE [-C DIR] [--] [MEMBER...]", qarc_extract_help, qarc_run_extract},
        {"list", "list ARCHIVE", qarc_list_help, qarc_run_list},
        {"mkimage", "mkimage [--best] DISKETTE OUT", qarc_mkimage_help, qarc_run_mkimage},
        {"probe", "probe DRIVE-OR-PATH", qarc_probe_help, qarc_run_probe},
        {"test", "test ARCHIVE", qarc_test_help, qarc_run_test},
        {"unimage", "unimage IMAGE OUT", qarc_unimage_help, qarc_run_unimage},
        {"upgrade", "upgrade ARCHIVE", qarc_upgrade_help, qarc_run_upgrade},
    };
    return table;
}

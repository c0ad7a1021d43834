/*
 * The main routine and the fixed screen sequence. Which screens run
 * depends only on cb.InstallType: standard installations go through
 * every step, server installations stop after the transfer and the
 * country driver, node installations start with their own introduction
 * and skip the country driver. A screen asks to be shown again by
 * returning anything but ENTER (the program-directory screen: 255 or ESC).
 */
#include "install.h"

#include <cstdio>

#include "insttype.h"
#include "insutil.h"
#include "transfer/progdir.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/step_heading.h"
#include "selscreens.h"
#include "startup.h"
#include "state.h"
#include "transfer/drives.h"
#include "transfer/installmark.h"
#include "transfer/templates.h"
#include "transfer/transfer.h"
#include "config/country.h"
#include "config/speed.h"
#include "config/stage.h"
#include "finish.h"
#include "insscr7.h"

namespace {

enum { SCREEN_AGAIN = 255 };

/* Shows screen until it returns ENTER, checking every result. */
void install_repeat(USHORT (*screen)(), int line) {
    USHORT ret;
    do {
        ret = screen();
        check_screen_result(ret, line);
    } while (ret != ENTER);
}

/* The selection screens that settle the install type. */
void install_select() {
    if (!is_node_code(cb.InstallType)) {
        install_repeat(edition_screen, __LINE__);
        install_repeat(intro_screen, __LINE__);
    } else {
        install_repeat(node_intro_screen, __LINE__);
    }
    if (cb.InstallType == INST_BOTH_NODE_FIRST)
        install_repeat(node_product_screen, __LINE__);
    if (cb.InstallType == INST_SHEET_NODE_FIRST)
        cb.InstallType = INST_SHEET_NODE;
}

/* Shows the help of the transfer result: its failure or what comes next. */
void install_transfer_help(bool failed) {
    char path[CCHMAXPATH + 4];
    snprintf(path, sizeof path, "%s\\%s", cb.TargetDrive, cb.ProgramDir);
    if (failed) {
        format_text(cb.Buf[4], BUF_SIZE, inserror(ER_CANNOT_COPY_TO), path);
    } else {
        char help[BUF_SIZE];
        expand_product_text(help, sizeof help,
                            inshelp(is_node_code(cb.InstallType) ? HL_PERSONAL_FILES_COPIED
                                                                 : HL_PROGRAM_FILES_COPIED));
        format_text(cb.Buf[4], BUF_SIZE, help, path);
    }
    message_box(cb.Buf[4], BOX_HELP, WAIT_ENTER);
}

/* Transfers the program files and waits until the user goes on. */
void install_transfer() {
    bool failed = transfer_files(cb.SourceIsDiskette ? 0 : 1) != 0;
    if (failed) {
        message_box(inserror(ER_CANNOT_COPY_FILES), BOX_ERROR, WAIT_ENTER);
    } else {
        clear_area(16, (USHORT)(cb.BodyRow + 10), 40, 1, cb.Attr[ATTR_SCREEN]);
        draw_text(instext(TX_TRANSFER_DONE), 16, 15, cb.TextWidth, 0, cb.Attr[ATTR_SCREEN]);
    }
    for (;;) {
        USHORT key = wait_key(KEY_F1 | KEY_ENTER | KEY_F3);
        if (key == ENTER)
            return;
        if (key == F1)
            install_transfer_help(failed);
        else
            confirm_quit();
    }
}

/* Reads the settings file in the program directory, sets the work directories, writes it. */
void install_settings() {
    enter_program_directory();

    show_wait(1);
    if (read_settings() != 0) {
        format_text(cb.Buf[4], BUF_SIZE, inserror(ER_NO_SETTINGS_FILE), cb.TargetDrive,
                    cb.ProgramDir);
        message_box(cb.Buf[4], BOX_ERROR, WAIT_ENTER);
        DosExit(EXIT_PROCESS, 1);
    }
    show_wait(0);

    USHORT ret = work_directories_screen(cb.Options & OPT_KEEPDIRS);
    check_screen_result(ret, __LINE__);
    if (ret == ENTER)
        update_settings();
    check_screen_result(transfer_templates(), __LINE__);
}

} // namespace

/* Ends the run through the assertion exit when a screen gave back F1 or F3. */
void check_screen_result(USHORT ret, int line) {
    if (ret == F1 || ret == F3)
        assert_exit("(!((ret == F1) || (ret == F3) || (ret == ENTER)))", "install", line, ret);
}

/* Runs the installation; returns only through the process's end. */
int install_main(int argc, char** argv) {
    install_startup(argc, argv);
    install_select();

    check_screen_result(drive_screen(), __LINE__);
    USHORT ret;
    do {
        ret = program_directory_screen();
        check_screen_result(ret, __LINE__);
    } while (ret == SCREEN_AGAIN || ret == ESC);

    if (cb.InstallType == INST_GRAPHICS_SERVER_BESIDE_SHEET ||
        cb.InstallType == INST_GRAPHICS_SERVER)
        make_template_dirs();
    install_transfer();

    if (!is_server_code(cb.InstallType))
        install_settings();
    if (!is_final_node_code(cb.InstallType))
        check_screen_result(country_driver_screen(), __LINE__);
    if (!is_server_code(cb.InstallType)) {
        check_screen_result(keyboard_speed_screen(), __LINE__);
        check_screen_result(configuration_stage(), __LINE__);
        /* From here on the directory holds an earlier installation for the next run. */
        write_install_mark();
    }

    while (completion_screen() != F3) {
    }
    restore_user_screen();
    DosExit(EXIT_PROCESS, 0);
}

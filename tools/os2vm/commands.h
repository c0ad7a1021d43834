/*
 * The subcommands of os2vm. Each takes the words after its name and
 * returns the process exit code (0 done, 1 failure with a message on
 * standard error, 2 a wrong command line).
 */
#pragma once

int cmd_new(int argc, char** argv);       /* os2vm new DIR [options] */
int cmd_demo(int argc, char** argv);      /* os2vm demo DIR: the demo machine and disks */
int cmd_insert(int argc, char** argv);    /* os2vm insert DIR A: DISK */
int cmd_eject(int argc, char** argv);     /* os2vm eject DIR A: */
int cmd_run(int argc, char** argv);       /* os2vm run DIR [--cwd X:\P] X:\P\PROG.EXE [WORDS] */
int cmd_list(int argc, char** argv);      /* os2vm list DIR [--long]: drives, disks, files */
int cmd_profile(int argc, char** argv);   /* os2vm profile DIR --json */
int cmd_settings(int argc, char** argv);  /* os2vm settings FILE [--json] */
int cmd_resources(int argc, char** argv); /* os2vm resources FILE */
int cmd_shot(int argc, char** argv);      /* os2vm shot TRANSCRIPT N OUT.svg */
int cmd_undo(int argc, char** argv);      /* os2vm undo DIR FILE [--force] */

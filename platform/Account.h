// Who runs the program, as the system knows the account: what the journal records beside each
// change when the environment names nobody (a service, cron, `env -i`, su without a login).
#pragma once

#include <QString>

namespace dorix {

// The account's name: USER, USERNAME or LOGNAME when set, else the name the system gives the
// process's account (the password database on Linux, GetUserNameW on Windows), else on Linux
// "uid N" for an account the password database does not list (a container's arbitrary user).
QString AccountName();

// The folder for the account's data files (the journal's parent): XDG_DATA_HOME where it is set,
// on Windows too (as a Unix-like shell or a test sets it); else the system's own (the roaming
// application data on Windows; ~/.local/share on Linux, with the home folder from the password
// database when HOME is unset, never the root folder).
QString AccountDataFolder();

// What the system says, where the environment says nothing (Account_posix.cpp, Account_win.cpp).
QString SystemAccountName();
QString SystemDataFolder();

}  // namespace dorix

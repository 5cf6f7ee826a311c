// Who runs the program, as the system knows the account: what the journal records beside each
// change when the environment names nobody (a service, cron, `env -i`, su without a login).
#pragma once

#include <QString>

namespace dorix {

// The account's name: USER, USERNAME or LOGNAME when set, else the name the system gives the
// process's account (the password database on Linux, GetUserNameW on Windows); empty only when
// neither knows one.
QString AccountName();

}  // namespace dorix

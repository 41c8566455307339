// The check every job start makes before its first command: a link held by another window's
// job for itself alone (a modem in its bootloader takes nothing but the programming window's
// frames) starts no other job.
#pragma once

#include "link/classcomm.h"

namespace ComGen {

// Whether `asking` may start a job over `link` now. While another window holds the link
// (classComm::ExclusiveJob), the operator is told "Must close <caption> before performing this
// operation." and nothing is sent: false.
bool JobMayStart(const CommSubscriber& asking, const classComm& link = PrimaryComm());

} // namespace ComGen

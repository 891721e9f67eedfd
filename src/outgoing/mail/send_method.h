// The sending methods by the numbers EmailMethod, AltSendMethod, a schedule item and an interrupted
// sending keep (stored in Settings.ini and the tables, so the numbers stay as they are).
#pragma once

namespace orv::outgoing {

enum SendMethod { MethodMAPI = 0, MethodCDO = 1, MethodOLE = 2, MethodSMTP = 3, MethodServer = 4 };

} // namespace orv::outgoing

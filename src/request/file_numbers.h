#pragma once

namespace zarpel {

// The file numbers under which a run opens its files, as DOS's numbered files
// had them. The configuration, the request and the route table are open one
// after the other as number 1; "mail.in" takes number 2 for the reply while
// the route table stays open, and number 1 for the misconfiguration notice,
// written when no other file is open.
inline constexpr int kConfigFile = 1;
inline constexpr int kRequestFile = 1;
inline constexpr int kRouteTable = 1;
inline constexpr int kImportFile = 2;
inline constexpr int kNoticeFile = 1;

}  // namespace zarpel

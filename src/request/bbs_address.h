#pragma once

#include <cstddef>
#include <string_view>

namespace zarpel {

// The BBS reads a message's address line as words: a word after '<' becomes
// the sender, one after '$' the bulletin id, and any other word, an address
// part over 6 bytes or a final '.' drops the message without a word. So the
// server writes there only addresses made here.

inline constexpr std::size_t kLongestAddressPart = 6;
inline constexpr std::size_t kLongestAddress = 31;

// Whether `c` may stand in a part of an address the server writes: A-Z,
// a-z, 0-9, '#', '-' and '_'.
bool isAddressByte(char c);

// The address of a word: its leading '.'-separated parts, kept while each
// has 1 to 6 address bytes and all kept parts with their points have at most
// 31 bytes; letter case as written. 'QQ1BBS.#BA.ARG.SOAM' stays whole,
// 'QQ1BBS.' and 'QQ1BBS.#CAPITAL.ARG' give 'QQ1BBS', '<QQ9SYS' nothing.
std::string_view addressOf(std::string_view word);

// The text up to its first blank.
std::string_view firstWord(std::string_view text);

// Where a reply goes: the address of the first word of what the user asked
// for, or, when that keeps nothing, the address of `bbsCall`'s first word,
// which the BBS delivers locally; empty when neither keeps a part.
std::string_view replyAddressOf(std::string_view asked, std::string_view bbsCall);

// The addressee of the notice to the sysop, which the BBS reads as a
// callsign (at most 6 bytes, no '.'): `bbsCall` up to its first '.', or
// SYSOP when that is empty, too long or holds a byte an address may not.
std::string_view noticeAddressee(std::string_view bbsCall);

}  // namespace zarpel

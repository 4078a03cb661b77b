#pragma once

// Room for rows read, in blocks of 32 KB that a thread keeps for its next
// read (up to 32 MB): a list opened again and again would otherwise hand
// its memory back to the system and have it mapped afresh on every
// opening, and each page of fresh memory costs the system a fault, more
// than reading the rows.

#include <cstddef>

namespace qz {

inline constexpr std::size_t KeptBlockBytes = 32 * 1024; // below the size malloc maps separately

// A block from the thread's kept ones, else a new one; and back.
void *takeKeptBlock();
void giveKeptBlock(void *block);

} // namespace qz

#pragma once
// A 128-bit integer for exact intermediate products of fixed-point amounts (GCC and Clang).
namespace quorvel {
__extension__ typedef __int128 Int128;
}

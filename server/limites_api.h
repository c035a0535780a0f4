#pragma once
// Limits of the device API: sizes of what a device sends, sessions, and guessing of
// invitation codes and PINs (per client address first, then for the whole server).

#include <cstddef>
#include <cstdint>

namespace velmor {

// Longest `table`, `op_uuid` and record `id` of a change, in bytes.
inline constexpr std::size_t kIdentifiantMax = 128;
// Longest device label kept with a session.
inline constexpr std::size_t kLibelleAppareilMax = 80;
// Anything nested deeper than this in a body reads as {}.
inline constexpr std::size_t kProfondeurJsonMax = 64;
// Routes that need no session take small bodies only: larger ones are refused with 413
// before they are read.
inline constexpr std::size_t kCorpsSansSessionMax = 16384;
// Applied changes remembered by their op_uuid, so that a repeated one is not applied twice.
inline constexpr std::size_t kOpUuidsMax = 1000;
// Deletions whose revision is remembered for devices reading changes; older ones move the horizon.
inline constexpr std::size_t kTracesSupprimeesMax = 20000;
// Earlier versions' op ids a record keeps in its lineage (as the window keeps them).
inline constexpr std::size_t kAscendanceMax = 8;
// Records one change may write together (a settlement writes two).
inline constexpr std::size_t kEcrituresParLotMax = 8;

// Sessions: idle time before one ends, longest life, and how long an ended one stays so
// that the device's next poll still learns why.
inline constexpr std::uint64_t kInactiviteMaxMs = 300000;
inline constexpr std::int64_t kDureeSessionMs = 86400000;
inline constexpr std::int64_t kGardeSessionFinieMs = 600000;

// Wrong invitation codes: at most kCodesParAdresse per address in any window of
// kFenetreCodesMs, and kCodesServeur for the whole server, counting every address, new ones
// included: however many addresses a guest rotates through, at most 60 codes are checked
// per window.
inline constexpr std::size_t kCodesParAdresse = 10;
inline constexpr std::size_t kCodesServeur = 60;
inline constexpr std::int64_t kFenetreCodesMs = 600000;
// How long the owner is shown an address's wrong codes.
inline constexpr std::int64_t kHistoriqueCodesMs = 3600000;

// Wrong PINs and passwords. A pair (identifier, address) is locked after kEchecsAvantBlocage
// failures, for kBlocageInitialMs doubling up to kBlocageMaxMs, until a success from that
// pair; another address is never locked by it. Failures on one identifier from every
// address together delay its sign-in answers (kDelaiParEchecMs per failure past the fifth
// within kFenetreIdentifiantMs, at most kDelaiMaxMs) but never refuse a right PIN.
inline constexpr int kEchecsAvantBlocage = 5;
inline constexpr std::int64_t kBlocageInitialMs = 30000;
inline constexpr std::int64_t kBlocageMaxMs = 900000;
inline constexpr std::int64_t kFenetreIdentifiantMs = 900000;
inline constexpr std::int64_t kDelaiParEchecMs = 100;
inline constexpr std::int64_t kDelaiMaxMs = 2000;

// Failures on one identifier from every address since its last success: past this budget
// the identifier is locked, right PIN included, until the owner lifts it on the window.
inline constexpr int kEchecsAvantVerrou = 100;

// Entries remembered at most: addresses with wrong codes, (identifier, address) pairs,
// identifiers with failures, recent failures per identifier. A full table is never emptied
// to make room for a newcomer: entries that still limit someone stay, and a newcomer on a
// guessing route is refused until they leave by time.
inline constexpr std::size_t kAdressesMax = 1024;
inline constexpr std::size_t kPairesMax = 4096;
inline constexpr std::size_t kIdentifiantsMax = 1024;
inline constexpr std::size_t kEchecsIdentifiantMax = 32;
// Pairs one address may hold: a single guest cannot fill the table alone.
inline constexpr std::size_t kPairesParAdresseMax = 32;
// An unlocked pair without a failure for this long is forgotten; the identifier's budget
// still counts its failures.
inline constexpr std::int64_t kOubliPaireMs = 86400000;

}  // namespace velmor

/*
 * Compresses a buffer to gzip in one zlib call.
 */
#include "commun/gzip.h"

#include <zlib.h>

namespace velmor {

Resultat<std::string> compresser_gzip(std::string_view octets, int niveau) {
  z_stream z{};
  // 15 window bits, +16 for the gzip wrapper.
  if (deflateInit2(&z, niveau, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return echec("Compression impossible.");
  // deflateBound gives the worst-case output size, so a single deflate with Z_FINISH has room to
  // end the stream. The buffer is then trimmed to total_out.
  std::string sortie(deflateBound(&z, static_cast<uLong>(octets.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(octets.data()));
  z.avail_in = static_cast<uInt>(octets.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  int resultat = deflate(&z, Z_FINISH);
  sortie.resize(z.total_out);
  deflateEnd(&z);
  // deflateEnd runs first, so the stream is released on both the success and the failure path.
  if (resultat != Z_STREAM_END) return echec("Compression impossible.");
  return sortie;
}

}  // namespace velmor

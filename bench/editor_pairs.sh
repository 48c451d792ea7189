#!/usr/bin/env bash
# Editor open (in process, until shown) against a whole convert run, in turn, in the folder
# holding big.son; prints each pair and the medians.
#   bench/editor_pairs.sh OPEN_DOCUMENT STAKWISE_CLI [RUNS]
set -euo pipefail
export QT_QPA_PLATFORM=offscreen LC_NUMERIC=C
od=$1 cli=$2 runs=${3:-15}
median='function median(v, n,   i, j, t) { for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }; return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'
"$od" big.son >/dev/null 2>&1; "$cli" convert big.son out.stak >/dev/null 2>&1
for _ in $(seq "$runs"); do
  shown=$("$od" big.son 2>&1 | sed -n 's/^open until shown: \([0-9.]*\) ms, Import\/Export view shown: \([0-9.]*\) ms.*/\1 \2/p')
  t0=$EPOCHREALTIME; "$cli" convert big.son out.stak >/dev/null 2>&1; t1=$EPOCHREALTIME
  echo "$shown $t0 $t1"
done | awk "$median"'{ o[NR]=$1; v[NR]=$2-$1; c[NR]=($4-$3)*1000; r[NR]=o[NR]/c[NR]; printf "%s %.1f %.1f %.2f\n", NR, o[NR], c[NR], r[NR] > "/dev/stderr" }
 END { n=NR; printf "editor open %.1f ms (+%.1f ms Import/Export), convert %.1f ms, median ratio %.2f\n", median(o,n), median(v,n), median(c,n), median(r,n) }'

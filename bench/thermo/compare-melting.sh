#!/usr/bin/env bash
# oligo's melting temperature against MELTING 5 (Debian `melting`) on 30
# duplexes under the conditions that the condition parameters cover. Both
# sides use the unified nearest-neighbour set of Allawi & SantaLucia (1997)
# (MELTING: -H dnadna -nn all97) with the perfect complement; MELTING takes
# R = 1.99 where oligo takes 1.987, which alone moves Tm by up to 0.05 C.
# Prints one row per duplex and condition, then the largest difference.
# Usage: bench/thermo/compare-melting.sh [bin folder, default build/bin]
#        [--write file]   also writes MELTING's values as the reference table
#                         that tests/thermo read (sequence, condition, Tm)
# Exit status 0 when every difference is within 0.1 C.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$root/build/bin"
write=""
while [ $# -gt 0 ]; do
    case "$1" in
    --write) write="$2"; shift 2 ;;
    *) bin="$(cd "$1" && pwd)"; shift ;;
    esac
done
[ -x "$bin/oligo" ] || { echo "oligo not found in $bin: build first"; exit 1; }
command -v melting >/dev/null || { echo "melting not found: apt-get install melting"; exit 1; }
jar=/usr/share/java/melting5.jar
[ -f "$jar" ] || { echo "$jar not found: apt-get install melting"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# MELTING finds its parameter tables through NN_PATH; they ship inside its jar.
(cd "$work" && unzip -q "$jar" '*.xml' -d tables)
export NN_PATH="$work/tables"
# A decimal point whatever the locale.
export JAVA_TOOL_OPTIONS="-Duser.language=en -Duser.country=US"

conc=2e-6
# 0.06 mol/L of formamide as % v/v (1.13 g/mL, 45.04 g/mol).
blake_percent=$(awk 'BEGIN { printf "%.10g", 0.06 * 45.04 / 11.3 }')
# name | oligo parameters | MELTING parameters
conditions="na1|-NA 1|-E Na=1
na005_santalucia2004|-NA 0.05 -SALTCORRECTION santalucia2004|-E Na=0.05 -ion san04
na005_owczarzy2004|-NA 0.05 -SALTCORRECTION owczarzy2004|-E Na=0.05 -ion owc2204
mg|-NA 0 -MG 0.0015 -SALTCORRECTION owczarzy2008|-E Mg=0.0015 -ion owcmg08
na005_mg|-NA 0.05 -MG 0.0015 -SALTCORRECTION owczarzy2008|-E Na=0.05:Mg=0.0015 -ion owcmix08
na005_mg_dntp|-NA 0.05 -MG 0.0015 -DNTP 0.0008 -SALTCORRECTION owczarzy2008|-E Na=0.05:Mg=0.0015:dNTP=0.0008 -ion owcmix08
formamide10_linear|-NA 1 -FORMAMIDE 10|-E Na=1:formamide=10 -for lincorr
formamide006M_blake|-NA 1 -FORMAMIDE $blake_percent -FORMAMIDECORRECTION blake1996|-E Na=1:formamide=0.06 -for bla96
dmso10|-NA 1 -DMSO 10|-E Na=1:DMSO=10 -DMSO ahs01"

duplexes="CAGCCTCGTCGCAGC CCAGCCAGTCTCTCC TGCCGTTCACGTCGTAGCTG CGTTGAGCAG GACCTGAGTCAG
GCTGCCTCCCGTAGGAGT GCCTTCCCACTTCGTTT GCCTTCCCACATCGTTT AGAGTTTGATCCTGGCTCAG
GGTTACCTTGTTACGACTT GTGCCAGCAGCCGCGGTAA GGACTACCAGGGTATCTAAT GTAAAACGACGGCCAGT
CAGGAAACAGCTATGAC TAATACGACTCACTATAGGG ATTTAGGTGACACTATAG ATTATAATTTAGCAAT
GCCGCGGCTTAGCGGC CGCGAATTCGCG GCGCATATGCGC AAGTTGATGCAGATCAATTG
TTGGAAGTCATCCTTGAGGCTAAGCTACGT ACGTTGCAAGGCTTAC CTAGTCGATCGATCGGCTAGCATGCAATGCCGAT
GGGGCCCCAA AATTAGTTACAATAAGTTACTAAT CCTACGGGAGGCAGCAG GACTACACGGGTATCTAATCC
TCAGGCATGCAAGCTTGGCACTGG GAAGCTTGCATGCCTGCAGGTCGACTCTAGAGGATCCCCG"

printf '%-42s %-22s %9s %9s %7s\n' duplex condition oligo MELTING diff
[ -z "$write" ] || printf 'sequence\tcondition\tmelting_tm\n' >"$work/reference.tsv"
worst=0
while IFS='|' read -r name oligo_args melting_args; do
    for seq in $duplexes; do
        # shellcheck disable=SC2086 # the argument lists are meant to split
        ours=$("$bin/oligo" -SEQUENCE "$seq" -CONC "$conc" $oligo_args | awk -F'\t' '$1 == "tm" { print $2 }')
        # shellcheck disable=SC2086
        theirs=$(melting -S "$seq" -H dnadna -nn all97 -P "$conc" $melting_args 2>/dev/null |
            sed -n 's/^Melting temperature : \([-0-9.]*\) degrees C.*/\1/p')
        diff=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%+.3f", a - b }')
        worst=$(awk -v w="$worst" -v d="$diff" 'BEGIN { d = d < 0 ? -d : d + 0; printf "%.3f", (d > w ? d : w) }')
        printf '%-42s %-22s %9.3f %9.3f %7s\n' "$seq" "$name" "$ours" "$theirs" "$diff"
        [ -z "$write" ] || printf '%s\t%s\t%s\n' "$seq" "$name" "$theirs" >>"$work/reference.tsv"
    done
done <<<"$conditions"
echo "largest difference: $worst C (tolerance 0.1 C)"
[ -z "$write" ] || cp "$work/reference.tsv" "$write"
awk -v w="$worst" 'BEGIN { exit !(w <= 0.1) }'

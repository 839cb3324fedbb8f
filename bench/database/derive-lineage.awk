# A lineage map for an rRNA database whose headers carry no lineage (the
# SSU/LSU FASTA that blastdbcmd writes from Debian's ncbi-rrna-data: ">gb|ID|
# Organism name, description"): record id, a tab, then "domain;first word of
# the organism name", the domain guessed from words of the name. A rough
# grouping for benchmarks and examples, not a taxonomy.
# Usage: awk -f derive-lineage.awk db.fa > map.tsv
/^>/ {
    id = substr($1, 2)
    if (id in seen)
        next
    seen[id] = 1
    text = tolower($0)
    domain = "Bacteria"
    if (text ~ /archae|crenarch|euryarch|thaumarch|methano|halobact|haloarch|sulfolob|thermococc|pyrococc/)
        domain = "Archaea"
    else if (text ~ /18s|eukaryot|fung|mitochondri|chloroplast|plastid|[ (]plant|alga|protist|ciliat|amoeb|yeast/)
        domain = "Eukaryota"
    genus = $2
    gsub(/[;\t]/, " ", genus)
    if (genus == "") genus = "unnamed"
    print id "\t" domain ";" genus
}

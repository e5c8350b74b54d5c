# One area's traffic over time from tavrin's counts file (CsvFile): the
# messages imported and exported in each period, from the rows of the runs
# that reset the counters (reset=yes), each at the time of its run. The tag
# is given in UTF-8, as the file holds it; the file defaults to counts.csv:
#
#   gnuplot -e "area='FIDONET.NA'; file='counts.csv'" area-traffic.gp
#
# The picture goes to gnuplot's default terminal; set one before the
# script, for example as text on the console, or as an SVG file:
#
#   gnuplot -e "set terminal dumb; area='FIDONET.NA'" area-traffic.gp
#   gnuplot -e "set terminal svg; set output 'na.svg'; area='FIDONET.NA'" area-traffic.gp
#
# Columns by number, as the header row names them: 1 time, 2 kind, 3 name,
# 4 imported, 5 exported, 11 reset.

if (!exists("area")) {
  print "area-traffic.gp: give the area's tag: gnuplot -e \"area='TAG'\" area-traffic.gp"
  exit status 2
}
if (!exists("file")) file = "counts.csv"

set datafile separator comma
set xdata time
set timefmt "%Y-%m-%dT%H:%M:%SZ"
set format x "%Y-%m-%d"
set xlabel "run (UTC)"
set ylabel "messages"
set title sprintf("%s: messages per period", area) noenhanced
set key top left noenhanced
set yrange [0:*]
set offsets 0, 0, graph 0.1, 0

# The value on the area's rows of the runs that reset, else no point.
pick(value) = (strcol(2) eq "area" && strcol(3) eq area && strcol(11) eq "yes") ? value : NaN

plot file every ::1 using 1:(pick($4)) with linespoints title "imported", \
     file every ::1 using 1:(pick($5)) with linespoints title "exported"

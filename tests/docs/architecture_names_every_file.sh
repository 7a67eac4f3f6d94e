#!/bin/bash
# Checks docs/architecture.md against the source tree, and fails, listing what it found, when
# - a file of src/ is not named on the page. A file counts as named when the page gives its path
#   with its name's stem ("src/platform/file_io.*" or ".cpp"), when a line that gives its folder
#   ("src/library/") also gives its stem in the short form ("`book.*`"), or when the page names
#   its whole folder ("`src/res/bitmaps/`");
# - a table row names a file of src/ that is not there;
# - a table row names a class beside the files it lives in, and the class is not defined in any
#   of them. A row's files are the backquoted paths of its last cell ("`src/a/b.*`", "`b.h`"
#   short for a file of the folder named before it in that cell); its names are the backquoted
#   words of its other cells. A name that the tree defines as a type (class, struct, union or
#   enum, with a body) must be defined in one of the row's files, or, when the row gives only
#   source files (".cpp": where part of a class's code lies), have members defined there
#   ("Name::Member("). Any other name (a function, an alias, a constant) must appear in one of
#   the row's files.
set -u
root=${1:?usage: architecture_names_every_file.sh <source folder>}
doc="$root/docs/architecture.md"
[[ -r "$doc" ]] || { echo "cannot read $doc"; exit 1; }
cd "$root" || exit 1

failed=0
while IFS= read -r path; do
  folder=${path%/*}
  name=${path##*/}
  stem=${name%%.*}
  grep -qF -- "$folder/$stem." "$doc" && continue
  grep -F -- "$folder/" "$doc" | grep -qF -- "\`$stem." && continue
  grep -qF -- "\`$folder/\`" "$doc" && continue
  echo "not named in docs/architecture.md: $path"
  failed=1
done < <(find src -type f | LC_ALL=C sort)

# The tables' classes in their files, read by perl (part of every system this runs on).
perl - "$doc" <<'PERL' || failed=1
use strict;
use warnings;
use File::Find;

# Every type the tree defines with a body, and the files that define it.
my %defined_in;
my @sources;
find(sub { push @sources, $File::Find::name if /\.(h|cpp)$/ }, 'src');
for my $file (sort @sources) {
  open(my $in, '<', $file) or die "cannot read $file\n";
  my $text = do { local $/; <$in> };
  while ($text =~ /\b(?:class|struct|union|enum)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)(?:\s+final)?\s*(?::(?!:)[^;{()]*)?\{/g) {
    $defined_in{$1}{$file} = 1;
  }
}
sub read_file { open(my $in, '<', $_[0]) or return ''; local $/; return <$in>; }

my $failed = 0;
open(my $doc, '<', $ARGV[0]) or die "cannot read $ARGV[0]\n";
while (my $row = <$doc>) {
  next unless $row =~ /^\|/ && $row !~ /^\|-/;
  $row =~ s/^\|//;
  $row =~ s/\|\s*$//;
  my @cells = split /\|/, $row;
  my $last = pop @cells;
  my (@files, $folder);
  my $missing = 0;
  for my $token ($last =~ /`([^`]+)`/g) {
    if ($token =~ m{^src/}) {
      ($folder = $token) =~ s{/[^/]*$}{};
    } elsif (defined $folder && $token =~ /^\w+\.(\*|h|cpp)$/) {
      $token = "$folder/$token";
    } else {
      next;
    }
    next if $token =~ m{/$};
    my @matched = grep { -f } glob($token);
    if (!@matched) {
      print "docs/architecture.md names a file that is not in src/: $token\n";
      $failed = $missing = 1;
      next;
    }
    push @files, @matched;
  }
  next if !@files || $missing;
  my $only_sources = !grep { !/\.cpp$/ } @files;
  my $texts = join "\n", map { read_file($_) } @files;
  for my $name (map { /`([^`]+)`/g } @cells) {
    next unless $name =~ /^[A-Za-z_]\w*$/;
    if (my $where = $defined_in{$name}) {
      next if grep { $where->{$_} } @files;
      next if $only_sources && $texts =~ /\b\Q$name\E::~?\w+\s*\(/;
      print "docs/architecture.md names $name in @files, but it is defined in ",
            join(' ', sort keys %$where), "\n";
      $failed = 1;
    } elsif ($texts !~ /\b\Q$name\E\b/) {
      print "docs/architecture.md names $name in @files, which do not have it\n";
      $failed = 1;
    }
  }
}
exit $failed;
PERL

[[ $failed == 0 ]] && echo "docs/architecture.md names every file of src/, and each class in its file"
exit $failed

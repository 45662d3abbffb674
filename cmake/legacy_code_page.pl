#!/usr/bin/perl
# Copies a Windows program, renaming its manifest's code-page element (both tags)
# to another name of the same length, which Windows ignores as it ignores the
# element itself before Windows 10 version 1903: the copy runs on the legacy
# ANSI code page. Usage: legacy_code_page.pl IN OUT
use strict;
use warnings;
my ($in, $out) = @ARGV;
open(my $from, '<:raw', $in) or die "cannot read $in: $!\n";
my $bytes = do { local $/; <$from> };
close($from);
my $tags = ($bytes =~ s/activeCodePage/legacyCodePage/g);
die "$in: found $tags code-page tags, not 2\n" unless $tags == 2;
open(my $to, '>:raw', $out) or die "cannot write $out: $!\n";
print $to $bytes;
close($to) or die "cannot write $out: $!\n";

#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# Runs COMMAND with its standard output on a non-blocking pipe one page long,
# and reads that pipe only once it has stopped filling for 20 ms, or COMMAND
# has ended: a writer faster than that finds the pipe full and has to wait.
# What it read goes to its own standard output; it exits with COMMAND's
# status, or 128 and the signal that ended it. With --pause SECONDS, the pipe
# is full when COMMAND starts, and the reader waits SECONDS before it reads:
# COMMAND must wait for it without using the CPU. COMMAND first runs once
# into /dev/null, and a paused run that takes more than a tenth of SECONDS of
# CPU time beyond that one ends the reader with status 1: a tenth, so that a
# busy wait shows even on a machine loaded enough to give it a fifth of a core.
# Perl, which every Debian root has, so that it runs wherever the tested
# binary does, under emulation too.
#   slow_reader.pl [--pause SECONDS] COMMAND [ARG…]
use strict;
use warnings;
use Fcntl qw(F_GETFL F_SETFL O_NONBLOCK);
use POSIX qw(WNOHANG);

# Linux's values on every architecture Debian builds vornik for.
my ($F_SETPIPE_SZ, $FIONREAD) = (1031, 0x541B);
my $size = 4096;
my $pause = 0;
(undef, $pause) = splice(@ARGV, 0, 2) if @ARGV && $ARGV[0] eq '--pause';

# The bytes waiting in the pipe.
sub waiting {
    my $bytes = pack('L', 0);
    ioctl($_[0], $FIONREAD, $bytes) or die "FIONREAD: $!\n";
    return unpack('L', $bytes);
}

# The CPU seconds of the children waited for so far.
sub children_cpu {
    my (undef, undef, undef, $user, $system) = POSIX::times();
    return ($user + $system) / POSIX::sysconf(POSIX::_SC_CLK_TCK());
}

# COMMAND's process, with its standard output on HANDLE.
sub start {
    my ($output) = @_;
    defined(my $pid = fork) or die "fork: $!\n";
    return $pid if $pid;
    open(STDOUT, '>&', $output) or die "dup: $!\n";
    exec { $ARGV[0] } @ARGV or die "exec $ARGV[0]: $!\n";
}

my $alone = 0;
if ($pause) {
    open(my $null, '>', '/dev/null') or die "/dev/null: $!\n";
    waitpid(start($null), 0);
    $alone = children_cpu();
}

pipe(my $reader, my $writer) or die "pipe: $!\n";
fcntl($writer, $F_SETPIPE_SZ, $size) or die "F_SETPIPE_SZ: $!\n";
my $flags = fcntl($writer, F_GETFL, 0) or die "F_GETFL: $!\n";
fcntl($writer, F_SETFL, $flags | O_NONBLOCK) or die "F_SETFL: $!\n";
my $filler = $pause ? syswrite($writer, 'x' x $size) : 0;
die "filling the pipe: $!\n" unless defined $filler;
my $pid = start($writer);
close $writer;
binmode STDOUT;
if ($pause) {
    select(undef, undef, undef, $pause);
    sysread($reader, my $discarded, $filler) == $filler or die "reading the filler: $!\n";
}
my ($status, $seen, $still) = (undef, 0, 0);
while (1) {
    select(undef, undef, undef, 0.001);
    $status = $? if !defined $status && waitpid($pid, WNOHANG) == $pid;
    my $bytes = waiting($reader);
    $still = $bytes == $seen ? $still + 1 : 0;
    $seen = $bytes;
    next if $still < 20 && !defined $status;
    last if $bytes == 0 && defined $status;
    next if $bytes == 0;
    sysread($reader, my $piece, $bytes) or die "read: $!\n";
    print STDOUT $piece;
    ($seen, $still) = (0, 0);
}
if ($pause) {
    my $cpu = children_cpu() - 2 * $alone;
    if ($cpu > $pause / 10) {
        printf STDERR "%s used %.2f s of CPU more than a run without a wait, while its reader paused for %s s\n",
            $ARGV[0], $cpu, $pause;
        exit 1;
    }
}
exit(POSIX::WIFSIGNALED($status) ? 128 + POSIX::WTERMSIG($status) : POSIX::WEXITSTATUS($status));

; Boot sector of the Quillon Setup demonstration diskette.
;
; It clears the screen, shows who it is on the screen and on the first serial
; port (so that an emulator run can be checked from its serial log), waits for
; a key on the keyboard or a character from the serial port and restarts the
; machine. 8086 instructions only, so that it runs on any PC-class BIOS; it
; reads nothing from the diskette after itself.

        cpu     8086
        bits    16
        org     0x7C00

        jmp     short start
        nop

; BIOS parameter block of a 1.44 MB 3.5-inch diskette with a FAT12 file system:
; 80 cylinders x 2 heads x 18 sectors of 512 bytes = 2880 sectors.
oem_name                db      "QUILLON "
bytes_per_sector        dw      512
sectors_per_cluster     db      1
reserved_sectors        dw      1
fat_count               db      2
root_entries            dw      224
total_sectors           dw      2880
media_descriptor        db      0xF0
sectors_per_fat         dw      9
sectors_per_track       dw      18
head_count              dw      2
hidden_sectors          dd      0
total_sectors_large     dd      0
drive_number            db      0
                        db      0
extended_signature      db      0x29
volume_id               dd      0x51554C4E
volume_label            db      "QUILLON    "
file_system_type        db      "FAT12   "

; BIOS data area words, addressed with DS = 0.
COM1_PORT               equ     0x0400          ; 0 when the BIOS found no first serial port
RESET_FLAG              equ     0x0472          ; 0x1234 = warm restart, skip the memory test

UART_LINE_STATUS        equ     5               ; register offset from the port base
UART_DATA_READY         equ     0x01
UART_TRANSMIT_EMPTY     equ     0x20

start:
        cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, 0x7C00
        sti
        cld
        jmp     0:normalised                    ; some BIOSes enter at 07C0:0000

normalised:
        ; Setting the current video mode again clears the screen and homes the
        ; cursor on every adapter (monochrome and colour alike).
        mov     ah, 0x0F
        int     0x10
        and     al, 0x7F                        ; bit 7 is the "keep memory" flag, not the mode
        xor     ah, ah
        int     0x10

        ; 9600 baud, no parity, 8 data bits, 1 stop bit, through the BIOS, only
        ; when the BIOS reported a first serial port.
        cmp     word [COM1_PORT], 0
        je      .no_serial
        mov     ax, 0x00E3
        xor     dx, dx
        int     0x14
        ; Drop what arrived before we ran, so that only a new character restarts.
        mov     dx, [COM1_PORT]
        mov     cx, 32                          ; a 16550 holds at most 16 characters
.drain:
        add     dx, UART_LINE_STATUS
        in      al, dx
        sub     dx, UART_LINE_STATUS
        test    al, UART_DATA_READY
        jz      .no_serial
        in      al, dx
        loop    .drain
.no_serial:

        mov     si, banner
.next_character:
        lodsb
        test    al, al
        jz      .wait_for_key
        call    put_character
        jmp     .next_character

.wait_for_key:
        mov     ah, 0x01                        ; a keystroke waiting? (ZF clear)
        int     0x16
        jnz     .restart
        mov     dx, [COM1_PORT]
        test    dx, dx
        jz      .idle
        add     dx, UART_LINE_STATUS
        in      al, dx
        cmp     al, 0xFF                        ; nothing answers at that port
        je      .idle
        test    al, UART_DATA_READY
        jnz     .restart
.idle:
        hlt                                     ; until the next interrupt (timer or key)
        jmp     .wait_for_key

.restart:
        mov     word [RESET_FLAG], 0x1234
        jmp     0xFFFF:0x0000

; Writes AL to the screen and, when there is one, to the first serial port.
; Waits a bounded time for the transmitter so that a dead port cannot stall
; the boot. Keeps SI.
put_character:
        push    ax
        mov     ah, 0x0E
        mov     bx, 0x0007
        int     0x10
        pop     ax
        mov     dx, [COM1_PORT]
        test    dx, dx
        jz      .done
        push    ax
        add     dx, UART_LINE_STATUS
        mov     cx, 0xFFFF
.wait_for_transmitter:
        in      al, dx
        test    al, UART_TRANSMIT_EMPTY
        jnz     .send
        loop    .wait_for_transmitter
.send:
        sub     dx, UART_LINE_STATUS
        pop     ax
        out     dx, al
.done:
        ret

banner:
        db      "Quillon Setup", 13, 10
        db      13, 10
        db      "This is the Quillon Setup demonstration diskette.", 13, 10
        db      "Remove the diskette and press any key to restart.", 13, 10
        db      0

        times   510 - ($ - $$) db 0
        dw      0xAA55

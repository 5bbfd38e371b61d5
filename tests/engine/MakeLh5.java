// Test fixture maker: packs one file into an .lzh archive as an -lh5- member
// with the jlha library, whatever its size or compressibility.
// Usage: java MakeLh5 ARCHIVE.lzh MEMBER-NAME INPUT [BLOCK-SIZE]
// BLOCK-SIZE is the encoder's buffer, in bytes, of LZ77 codes per Huffman
// block (a literal takes about 9/8 of a byte): small values give many Huffman
// blocks; 100000 lets blocks reach the encoder's limit of 65,535 symbols.
import java.io.*;
import java.util.Properties;
import jp.gr.java_conf.dangan.util.lha.CRC16;
import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaHeader;
import jp.gr.java_conf.dangan.util.lha.LhaOutputStream;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class MakeLh5 {
    public static void main(String[] args) throws Exception {
        if (args.length < 3) {
            System.err.println("usage: MakeLh5 ARCHIVE MEMBER INPUT [BLOCK-SIZE]");
            System.exit(2);
        }
        Properties props = LhaProperty.getProperties();
        if (args.length > 3) {
            props.put("lha.lh5.encoder", "LzssOutputStream(PostLh5Encoder(out,-lh5-," + args[3]
                    + "),HashAndChainedListSearch)");
        }
        File input = new File(args[2]);
        byte[] data = new byte[(int) input.length()];
        try (DataInputStream in = new DataInputStream(new FileInputStream(input))) {
            in.readFully(data);
        }
        // Encoded apart and stored as already compressed, so that the library
        // cannot fall back to -lh0- for small or incompressible inputs.
        ByteArrayOutputStream packed = new ByteArrayOutputStream();
        try (OutputStream encoder = CompressMethod.connectEncoder(packed, "-lh5-", props)) {
            encoder.write(data);
        }
        CRC16 crc = new CRC16();
        crc.update(data);
        LhaHeader header = new LhaHeader(args[1]);
        header.setCompressMethod("-lh5-");
        header.setHeaderLevel(2);
        header.setOriginalSize(data.length);
        header.setCompressedSize(packed.size());
        header.setCRC((int) crc.getValue());
        try (LhaOutputStream out = new LhaOutputStream(new FileOutputStream(args[0]), props)) {
            out.putNextEntryAlreadyCompressed(header);
            out.write(packed.toByteArray());
            out.closeEntry();
        }
    }
}

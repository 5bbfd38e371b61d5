// Compresses each input file to a bare -lh5- stream with jlha's library (the
// independent encoder the packer is compared with) and prints, per file:
// input size, stream size, seconds spent encoding.
import java.io.ByteArrayOutputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Paths;
import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class JlhaLh5 {
    public static void main(String[] args) throws Exception {
        // Arguments: IN OUT pairs.
        for (int i = 0; i + 1 < args.length; i += 2) {
            byte[] in = Files.readAllBytes(Paths.get(args[i]));
            ByteArrayOutputStream stream = new ByteArrayOutputStream();
            long start = System.nanoTime();
            OutputStream encoder = CompressMethod.connectEncoder(stream, CompressMethod.LH5,
                                                                 LhaProperty.getProperties());
            encoder.write(in);
            encoder.close();
            long end = System.nanoTime();
            Files.write(Paths.get(args[i + 1]), stream.toByteArray());
            System.out.println(in.length + " " + stream.size() + " " + (end - start) / 1e9);
        }
    }
}
